#version 330 core
// Raw pass of the globe: the model-space point of the sphere under each pixel,
// with 1 in the fourth channel (0 where there is no globe). Depth as in
// fragment_raycasting.fs.

in vec3 vModelPosition;

uniform mat4 mvp;
uniform vec3 eyePosition; // the camera, world space
uniform mat4 inv_model;

// The ray from the eye through this fragment of the cube meets the unit
// sphere at hit; depth is that of the middle of its chord through the sphere.
bool castRay(out vec3 hit, out float depth)
{
    vec3 eye = (inv_model * vec4(eyePosition, 1.0)).xyz;
    vec3 direction = normalize(vModelPosition - eye);
    float b = dot(eye, direction);
    float discriminant = b * b - (dot(eye, eye) - 1.0);
    if (discriminant < 0.0)
        return false;
    float entry = -b - sqrt(discriminant);
    if (entry < 0.0)
        return false; // the eye is inside the sphere
    hit = eye + entry * direction;
    vec4 middle = mvp * vec4(eye - b * direction, 1.0);
    depth = (gl_DepthRange.diff * (middle.z / middle.w) + gl_DepthRange.near + gl_DepthRange.far) * 0.5;
    return true;
}

out vec4 fragColor;

void main()
{
    vec3 hit;
    float depth;
    if (!castRay(hit, depth))
        discard;
    fragColor = vec4(hit, 1.0);
    gl_FragDepth = depth;
}
