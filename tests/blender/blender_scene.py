# Run by Blender: blender -b --factory-startup --python-exit-code 3 --python blender_scene.py --
# REPORT ASSET... Imports each glTF asset into an empty scene with Blender's own importer and
# writes what Blender then holds, one entry per asset, to REPORT as JSON: the objects and their
# placements, the meshes' corners with their colour attributes, the materials with the images
# that feed their base colour, and the images' sizes and pixels. The test asserts on it.
import json
import sys

import bpy
import numpy

# Debian 12 pairs Blender 3.4's glTF importer with NumPy 1.24, which dropped the alias `numpy.bool`
# that the importer's mesh code still names; the alias was the builtin bool.
if "bool" not in numpy.__dict__:
    numpy.bool = bool

# Images up to this many pixels are reported texel by texel; larger ones by size and alpha range.
SMALL_IMAGE = 64 * 64


def upstream_nodes(socket):
    """Every node that feeds the input socket, directly or through other nodes."""
    seen, todo = [], [link.from_node for link in socket.links]
    while todo:
        node = todo.pop()
        if node in seen:
            continue
        seen.append(node)
        for node_input in node.inputs:
            todo.extend(link.from_node for link in node_input.links)
    return seen


def material_report(material):
    """The images behind the base colour (a lit material's Principled BSDF input; an unlit one's
    surface), and whether an image's alpha is used anywhere in the material."""
    report = {"blend_method": material.blend_method, "lit": False, "base_color_images": [],
              "image_alpha_used": False}
    if not material.use_nodes:
        return report
    nodes = material.node_tree.nodes
    output = nodes.get("Material Output") or next(
        (n for n in nodes if n.type == "OUTPUT_MATERIAL"), None)
    surface = upstream_nodes(output.inputs["Surface"]) if output else []
    bsdf = next((n for n in surface if n.type == "BSDF_PRINCIPLED"), None)
    report["lit"] = bsdf is not None
    color = upstream_nodes(bsdf.inputs["Base Color"]) if bsdf else surface
    report["base_color_images"] = [
        n.image.name for n in color if n.type == "TEX_IMAGE" and n.image is not None]
    report["image_alpha_used"] = any(
        link.from_node.type == "TEX_IMAGE" and link.from_socket.name == "Alpha"
        for link in material.node_tree.links)
    return report


def image_report(image):
    width, height = image.size
    pixels = list(image.pixels[:])  # loads the image; rows from the bottom, RGBA floats
    alphas = pixels[3::4]
    report = {"size": [width, height], "channels": image.channels,
              "alpha_min": min(alphas, default=None), "alpha_max": max(alphas, default=None)}
    if width * height <= SMALL_IMAGE:
        report["pixels"] = [pixels[i:i + 4] for i in range(0, len(pixels), 4)]
    return report


def mesh_report(mesh):
    corners = []
    for loop in mesh.loops:
        corner = {"position": list(mesh.vertices[loop.vertex_index].co), "colors": {}}
        corners.append(corner)
    for attribute in mesh.color_attributes:
        if attribute.domain != "CORNER":
            continue
        for corner, value in zip(corners, attribute.data):
            corner["colors"][attribute.name] = list(value.color)
    return {"corners": corners, "materials": [m.name for m in mesh.materials if m]}


def object_report(obj):
    location, rotation, scale = obj.matrix_basis.decompose()
    return {"type": obj.type, "parent": obj.parent.name if obj.parent else None,
            "location": list(location), "rotation": list(rotation), "scale": list(scale),
            "data": obj.data.name if obj.data else None}


def scene_report(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    result = bpy.ops.import_scene.gltf(filepath=path)
    if result != {"FINISHED"}:
        raise RuntimeError("the glTF importer did not finish on " + path + ": " + str(result))
    return {
        "asset": path,
        "objects": {o.name: object_report(o) for o in bpy.data.objects},
        "meshes": {m.name: mesh_report(m) for m in bpy.data.meshes},
        "materials": {m.name: material_report(m) for m in bpy.data.materials},
        "images": {i.name: image_report(i) for i in bpy.data.images},
    }


def main():
    arguments = sys.argv[sys.argv.index("--") + 1:]
    if len(arguments) < 2:
        raise SystemExit("usage: blender_scene.py -- REPORT ASSET...")
    reports = [scene_report(path) for path in arguments[1:]]
    with open(arguments[0], "w", encoding="utf-8") as report:
        json.dump(reports, report)


main()
