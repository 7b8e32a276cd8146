// The finale's last pass: the picture (iChannel0) with its light trails (iChannel1) added,
// split into colour fringes on the kick drum, graded warm, and darkened towards the corners.
// iChannel2 is the music: its low spectrum bins give the kick. p0 fades the whole pass in and out.
uniform float glow;

float bass() {
  float sum = 0.0;
  for (int i = 1; i < 8; i++) sum += texture(iChannel2, vec2((float(i) + 0.5) / 512.0, 0.25)).r;
  return smoothstep(0.55, 0.95, sum / 7.0);
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
  vec2 uv = fragCoord / iResolution.xy;
  vec2 centred = uv - 0.5;
  float kick = bass();
  vec2 split = centred * (0.004 + 0.018 * kick) * p0;
  vec3 picture = vec3(texture(iChannel0, uv + split).r, texture(iChannel0, uv).g,
                      texture(iChannel0, uv - split).b);
  vec3 trails = texture(iChannel1, uv).rgb;
  vec3 c = picture + trails * glow * (0.7 + 0.8 * kick) * vec3(1.0, 0.75, 0.5);
  vec3 graded = pow(c, vec3(0.95, 1.0, 1.08)) * vec3(1.06, 1.0, 0.92);
  float vignette = 1.0 - 0.9 * dot(centred, centred);
  float lines = 0.97 + 0.03 * sin(fragCoord.y * 3.14159);
  fragColor = vec4(mix(picture, graded * vignette * lines, p0), 1.0);
}
