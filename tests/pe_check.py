"""Checks walker.exe's PE headers: 32-bit x86, ASLR and DEP, system imports only, manifest,
version and icon resources, the version being the project's.  pe_check.py WALKER_EXE VERSION"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

ALLOWED_IMPORTS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "msvcrt.dll"}
IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE = 0x0040
IMAGE_DLLCHARACTERISTICS_NX_COMPAT = 0x0100
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def version_resource(data):
    """(file version, product version) of the fixed part of the version resource, as "a.b.c.d"."""
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", data, at + 8)

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls)


def string_value(data, key):
    """A value of the version resource's string table: after its key, padded to 4 bytes, in UTF-16."""
    at = data.find((key + "\0").encode("utf-16-le"))
    if at < 0:
        return None
    at += 2 * (len(key) + 1)
    at += (4 - at % 4) % 4
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def resource_data(data, offset, root, type_id):
    """The bytes of the first resource of that type: the tree goes type, name, language, then data."""
    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, directory + 12)
        return [struct.unpack_from("<II", data, directory + 16 + 8 * i) for i in range(named + ids)]

    subdirectory = 0x80000000
    found = [target for name, target in entries(root) if name == type_id and target & subdirectory]
    if not found:
        return None
    names = entries(root + (found[0] & ~subdirectory))
    if not names or not names[0][1] & subdirectory:
        return None
    listed = entries(root + (names[0][1] & ~subdirectory))
    if not listed or listed[0][1] & subdirectory:
        return None
    rva, size = struct.unpack_from("<II", data, root + listed[0][1])
    return data[offset(rva):offset(rva) + size]


def dpi_settings(manifest):
    """(dpiAware, [dpiAwareness modes in order]) as the manifest declares them, lower case."""
    tree = ElementTree.fromstring(manifest)
    aware = tree.find(f"{ASM_V3}application/{ASM_V3}windowsSettings/{SETTINGS_2005}dpiAware")
    awareness = tree.find(f"{ASM_V3}application/{ASM_V3}windowsSettings/{SETTINGS_2016}dpiAwareness")
    modes = [m.strip().lower() for m in awareness.text.split(",")] if awareness is not None else []
    return (aware.text.strip().lower() if aware is not None else None), modes


def main(path, version):
    data = open(path, "rb").read()
    failures = []

    def check(ok, message):
        print(("ok   " if ok else "FAIL ") + message)
        if not ok:
            failures.append(message)

    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[:2] == b"MZ" and data[pe:pe + 4] == b"PE\0\0", "a PE image")
    machine, sections, _, _, _, optional_size, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    check(machine == 0x14C, f"for i386 (machine 0x{machine:x})")
    opt = pe + 24
    check(struct.unpack_from("<H", data, opt)[0] == 0x10B, "PE32 (32-bit optional header)")
    subsystem, dll_characteristics = struct.unpack_from("<HH", data, opt + 68)
    check(subsystem == 2, f"a GUI program (subsystem {subsystem})")
    check(dll_characteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, "DYNAMICBASE (ASLR)")
    check(dll_characteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT, "NXCOMPAT (DEP)")
    check(characteristics & 0x0001 == 0, "relocations kept, so ASLR can move it")

    directories = opt + 96
    section_table = opt + optional_size
    spans = []
    for i in range(sections):
        _, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, section_table + 40 * i)
        spans.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(rva):
        for vaddr, size, rawptr in spans:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + rawptr
        raise ValueError(f"RVA 0x{rva:x} is in no section")

    def cstring(at):
        return data[at:data.index(b"\0", at)].decode("ascii")

    import_rva = struct.unpack_from("<I", data, directories + 8)[0]
    imports = set()
    at = offset(import_rva)
    while True:
        entry = struct.unpack_from("<IIIII", data, at)
        if entry == (0, 0, 0, 0, 0):
            break
        imports.add(cstring(offset(entry[3])).lower())
        at += 20
    check(bool(imports) and imports <= ALLOWED_IMPORTS, f"imports only system DLLs: {sorted(imports)}")

    resource_rva = struct.unpack_from("<I", data, directories + 16)[0]
    root = offset(resource_rva)
    named, ids = struct.unpack_from("<HH", data, root + 12)
    types = {struct.unpack_from("<I", data, root + 16 + 8 * i)[0] for i in range(named + ids)}
    check({RT_ICON, RT_GROUP_ICON} <= types, "an icon")
    check(RT_VERSION in types, "a version resource")
    fixed = version_resource(data)
    check(fixed == (f"{version}.0", f"{version}.0"), f"the version resource is the project's {version} ({fixed})")
    strings = {key: string_value(data, key) for key in ("FileVersion", "ProductVersion")}
    check(all(value == version for value in strings.values()), f"and so are its strings ({strings})")
    manifest = resource_data(data, offset, root, RT_MANIFEST)
    check(manifest is not None and b'level="asInvoker"' in manifest, "an asInvoker manifest")
    aware, modes = dpi_settings(manifest) if manifest else (None, [])
    # Per-monitor v2 where Windows 10 has it; system aware on Windows before it, which read only
    # dpiAware or know no per-monitor v2.
    check(modes[:1] == ["permonitorv2"] and "system" in modes and aware == "true",
          f"DPI aware: per-monitor v2, else system (dpiAwareness {modes}, dpiAware {aware})")
    print(f"{len(failures)} failed" if failures else "all PE checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
