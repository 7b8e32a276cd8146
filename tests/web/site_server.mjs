// A static file server for the web tests, as any web server serves an exported demo: files of
// one folder, with their types, gzip when the browser asks for it, nothing else. `missing` lists
// file names answered with 404 as if absent; `replace` maps a name to other bytes.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".png": "image/png", ".dat": "application/octet-stream",
};

export function serve(root, { missing = [], replace = {} } = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/^\/+/, "");
    const file = path.join(root, name || "index.html");
    const base = path.basename(file);
    if (!file.startsWith(root) || missing.includes(base) ||
        (!(base in replace) && !fs.existsSync(file))) {
      response.writeHead(404);
      response.end("not found");
      return;
    }
    let body = base in replace ? replace[base] : fs.readFileSync(file);
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream" };
    if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
      body = zlib.gzipSync(body);
      headers["Content-Encoding"] = "gzip";
    }
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
    });
  });
}
