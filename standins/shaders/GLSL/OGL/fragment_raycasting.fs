#version 330 core
// The globe, ray-cast inside its proxy cube.
//
// How the globe meets the rest of the scene (kept by the read-back tests of
// the GL layer; the three raycasting fragment files share it):
// - The cube is wound inwards: its triangles are counter-clockwise seen from
//   inside the cube, so with back faces culled only its far faces are drawn.
//   They cover the sphere's outline from any camera outside the sphere, even
//   one so close that it sits inside the cube, and never reach the near plane.
// - The depth written is not the sphere's surface but the middle of the ray's
//   chord through the sphere. Data meshes are flat triangles between points of
//   the sphere and so lie just inside it; at the surface's depth they would
//   fail the depth test. With the chord's middle, whatever lies on the
//   camera's half of the globe passes and the far half stays hidden.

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

uniform sampler2D texture0; // the globe image: equirectangular, first row north, longitude -180 at the left

out vec4 fragColor;

const float PI = 3.14159265358979;

void main()
{
    vec3 hit;
    float depth;
    if (!castRay(hit, depth))
        discard;
    float longitude = atan(hit.y, hit.x);
    float latitude = asin(clamp(hit.z, -1.0, 1.0));
    vec2 uv = vec2(0.5 + longitude / (2.0 * PI), 0.5 - latitude / PI);
    fragColor = vec4(texture(texture0, uv).rgb, 1.0);
    gl_FragDepth = depth;
}
