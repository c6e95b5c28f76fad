"""Reads a Windows program's resources from its file, as Explorer and the loader find them: the
version resource and the application manifest; and the libraries that the loader loads for it."""

import struct

RT_VERSION = 16
RT_MANIFEST = 24
_SUBDIRECTORY = 0x80000000


def _layout(image):
    """The file offset of a PE image's data directories, and a function that gives the file
    offset of an address in the image."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    section_count, = struct.unpack_from("<H", image, pe + 6)
    optional_size, = struct.unpack_from("<H", image, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", image, optional)
    directories = optional + {0x10B: 96, 0x20B: 112}[magic]

    sections = []
    for i in range(section_count):
        size, rva, raw_size, raw_at = struct.unpack_from("<IIII", image,
                                                          optional + optional_size + 40 * i + 8)
        sections.append((rva, max(size, raw_size), raw_at))

    def at(rva):
        for start, size, raw_at in sections:
            if start <= rva < start + size:
                return rva - start + raw_at
        raise ValueError(f"address {rva:#x} is in no section")

    return directories, at


def imported_libraries(image):
    """The names of the libraries that a PE image imports, as its import table spells them."""
    directories, at = _layout(image)
    table_rva, _ = struct.unpack_from("<II", image, directories + 1 * 8)  # the import table
    names = []
    entry = at(table_rva) if table_rva else None
    # Each entry is 20 bytes, the name's address at 12; an entry of zeros ends the table.
    while entry is not None and image[entry:entry + 20] != bytes(20):
        name_rva, = struct.unpack_from("<I", image, entry + 12)
        start = at(name_rva)
        names.append(image[start:image.index(b"\0", start)].decode("ascii"))
        entry += 20
    return names


def resources(image):
    """Every resource of a PE image, as {(type, name, language): data}, types and names by their
    numbers (or their text, for named ones)."""
    directories, at = _layout(image)
    table_rva, _ = struct.unpack_from("<II", image, directories + 2 * 8)  # the resource table
    if table_rva == 0:
        return {}

    base = at(table_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", image, base + directory + 12)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            if key & _SUBDIRECTORY:
                length, = struct.unpack_from("<H", image, base + (key & ~_SUBDIRECTORY))
                start = base + (key & ~_SUBDIRECTORY) + 2
                key = image[start:start + 2 * length].decode("utf-16-le")
            yield key, target

    found = {}
    for kind, names in entries(0):
        for name, languages in entries(names & ~_SUBDIRECTORY):
            for language, leaf in entries(languages & ~_SUBDIRECTORY):
                data_rva, size = struct.unpack_from("<II", image, base + leaf)
                found[(kind, name, language)] = image[at(data_rva):at(data_rva) + size]
    return found


def _align(offset):
    return (offset + 3) & ~3


def _node(data, start):
    """One node of a version resource: its key, its value and its children."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, start)
    key_end = start + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[start + 6:key_end].decode("utf-16-le")
    value_start = _align(key_end + 2)
    value_size = 2 * value_length if is_text else value_length
    value = data[value_start:value_start + value_size]
    if is_text:
        value = value.decode("utf-16-le").removesuffix("\0")
    children = []
    child = _align(value_start + value_size)
    while child < start + length:
        child_length, = struct.unpack_from("<H", data, child)
        children.append(_node(data, child))
        child = _align(child + child_length)
    return key, value, children


def version_info(data):
    """A version resource read back: the file and product versions of its fixed file information,
    four numbers each; its text tables, as {language and code page: {name: text}}; and its
    translations, as (language, code page) pairs."""
    key, fixed, children = _node(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"a version resource starts with {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed file information")
    tables, translations = {}, []
    for key, _, blocks in children:
        if key == "StringFileInfo":
            for table, _, strings in blocks:
                tables[table] = {name: text for name, text, _ in strings}
        elif key == "VarFileInfo":
            for _, pairs, _ in blocks:
                translations += [struct.unpack_from("<HH", pairs, i)
                                 for i in range(0, len(pairs), 4)]
    return {"file_version": (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF),
            "product_version": (product_ms >> 16, product_ms & 0xFFFF,
                                product_ls >> 16, product_ls & 0xFFFF),
            "strings": tables, "translations": translations}
