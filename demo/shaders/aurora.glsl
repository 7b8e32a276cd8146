// Curtains of light over the finale's horizon, added to the picture: a few layers of folded
// bands whose height follows the music's spectrum (iChannel0, row 0) and whose colour drifts
// from green to violet. p0 fades them in and out.
float band(vec2 uv, float k, float t) {
  float fold = sin(uv.x * (3.0 + k) + t * (0.4 + 0.1 * k)) * 0.12 + sin(uv.x * 11.0 - t) * 0.03;
  float level = texture(iChannel0, vec2(0.02 + 0.05 * k + 0.3 * uv.x, 0.25)).r;
  float centre = 0.35 + 0.1 * k + fold;
  float height = 0.05 + 0.25 * level;
  return smoothstep(centre - 0.02, centre, uv.y) * (1.0 - smoothstep(centre, centre + height, uv.y));
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  vec2 uv = fragCoord / iResolution.xy;
  vec3 c = vec3(0.0);
  for (int i = 0; i < 3; i++) {
    float k = float(i);
    vec3 hue = mix(vec3(0.1, 0.9, 0.5), vec3(0.6, 0.2, 0.9), 0.5 + 0.5 * sin(iTime * 0.3 + k));
    c += band(uv, k, iTime) * hue * (0.5 - 0.12 * k);
  }
  fragColor = vec4(c * p0 * smoothstep(0.0, 0.3, uv.y), 1.0);
}
