// Light trails: the bright parts of the picture so far (iChannel0) are kept in this buffer's
// previous frame (iChannel1), which drifts upwards and fades, so everything that glows leaves a
// streak behind it. p0 is how long the streaks last.
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  vec2 uv = fragCoord / iResolution.xy;
  vec2 drift = vec2(0.002 * sin(uv.y * 9.0 + iTime), 0.004);
  vec3 old = texture(iChannel1, uv - drift).rgb * p0;
  vec3 now = texture(iChannel0, uv).rgb;
  vec3 bright = now * smoothstep(0.45, 0.9, luma(now));
  fragColor = vec4(max(old, bright), 1.0);
}
