"""Checks for the standalone end-to-end run: screenshots (binary PPM crops) and the settings file.

Usage:
  e2e_check.py image-drawn SHOT.ppm              the window is drawn: varied colours, white marks
  e2e_check.py white-centre SHOT.ppm             centre "x y" of the near-white pixels, or exit 1
  e2e_check.py settings FILE KEY...              root PROPERTIES holding exactly these keys
  e2e_check.py value FILE KEY                    a key's text (a child element as one line of XML)
  e2e_check.py colour-at SHOT.ppm X Y            the pixel's colour as rrggbb
  e2e_check.py state FILE                        "<bytes> <presetName or ->" of the decoded filterState
  e2e_check.py state-value FILE KEY              a key's value in the decoded filterState
  e2e_check.py mark-state FILE NAME              rewrites filterState with presetName = NAME
  e2e_check.py set FILE KEY VALUE                sets a plain key
  e2e_check.py unset FILE KEY                     removes a key
"""
import json
import sys
import xml.etree.ElementTree as ET

# JUCE's MemoryBlock::toBase64Encoding: "<size>." then 6 bits per character, least significant
# bits first, in this alphabet.
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_decode(text):
    count, dot, body = text.partition(".")
    if not dot or not count.isdigit():
        raise ValueError("not a JUCE memory block: %r" % text[:40])
    size = int(count)
    bits = 0
    for i, ch in enumerate(body):
        value = ALPHABET.index(ch)
        bits |= value << (6 * i)
    out = bytes((bits >> (8 * i)) & 0xFF for i in range(size))
    if len(body) != (size * 8 + 5) // 6:
        raise ValueError("length mismatch: %d bytes in %d characters" % (size, len(body)))
    return out


def juce_encode(data):
    bits = int.from_bytes(data, "little")
    n = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(ALPHABET[(bits >> (6 * i)) & 63] for i in range(n)))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("expected an 8-bit binary PPM")
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + w * h * 3]
    return w, h, pixels


def load_settings(path):
    root = ET.parse(path).getroot()
    values = {}
    for v in root:
        if v.tag != "VALUE":
            raise ValueError("unexpected element %s" % v.tag)
        children = list(v)
        values[v.get("name")] = ET.tostring(children[0], encoding="unicode") if children else v.get("val")
    return root, values


def main(argv):
    cmd = argv[1]

    if cmd == "image-drawn":
        w, h, px = read_ppm(argv[2])
        colours = {px[i:i + 3] for i in range(0, len(px), 3)}
        white = sum(1 for i in range(0, len(px), 3) if min(px[i], px[i + 1], px[i + 2]) > 200)
        print("%dx%d, %d colours, %d near-white pixels" % (w, h, len(colours), white))
        return 0 if len(colours) >= 8 and white >= 10 else 1

    if cmd == "white-centre":
        w, h, px = read_ppm(argv[2])
        points = [(i // 3 % w, i // 3 // w) for i in range(0, len(px), 3) if min(px[i], px[i + 1], px[i + 2]) > 200]
        if not points:
            return 1
        print(sum(p[0] for p in points) // len(points), sum(p[1] for p in points) // len(points))
        return 0

    if cmd == "colour-at":
        w, h, px = read_ppm(argv[2])
        x, y = int(argv[3]), int(argv[4])
        if not (0 <= x < w and 0 <= y < h):
            return 1
        i = (y * w + x) * 3
        print("%02x%02x%02x" % (px[i], px[i + 1], px[i + 2]))
        return 0

    if cmd == "state-value":
        _, values = load_settings(argv[2])
        state = json.loads(juce_decode(values["filterState"]).decode("utf-8"))
        if argv[3] not in state:
            return 1
        print(state[argv[3]])
        return 0

    if cmd == "settings":
        root, values = load_settings(argv[2])
        expected = sorted(argv[3:])
        print("root %s, keys %s" % (root.tag, sorted(values)))
        return 0 if root.tag == "PROPERTIES" and sorted(values) == expected else 1

    if cmd == "value":
        _, values = load_settings(argv[2])
        if argv[3] not in values:
            return 1
        print(values[argv[3]])
        return 0

    if cmd == "state":
        _, values = load_settings(argv[2])
        data = juce_decode(values["filterState"])
        name = "-"
        if data:
            state = json.loads(data.decode("utf-8"))
            if not isinstance(state, dict) or "presetName" not in state:
                print("filterState is not the instrument's JSON object", file=sys.stderr)
                return 1
            name = state["presetName"]
        print(len(data), name)
        return 0

    if cmd == "unset":
        tree = ET.parse(argv[2])
        root = tree.getroot()
        for v in [v for v in root if v.get("name") == argv[3]]:
            root.remove(v)
        tree.write(argv[2], encoding="UTF-8", xml_declaration=True)
        return 0

    if cmd in ("mark-state", "set"):
        tree = ET.parse(argv[2])
        root = tree.getroot()
        key = "filterState" if cmd == "mark-state" else argv[3]
        node = next((v for v in root if v.get("name") == key), None)
        if node is None:
            node = ET.SubElement(root, "VALUE", name=key)
        if cmd == "mark-state":
            state = json.loads(juce_decode(node.get("val")).decode("utf-8"))
            state["presetName"] = argv[3]
            node.set("val", juce_encode(json.dumps(state, indent=2).replace("\n", "\r\n").encode("utf-8")))
        else:
            node.set("val", argv[4])
        tree.write(argv[2], encoding="UTF-8", xml_declaration=True)
        return 0

    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
