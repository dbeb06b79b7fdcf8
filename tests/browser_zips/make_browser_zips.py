#!/usr/bin/env python3
"""Writes browser backup zips for the import's tests, independently of the program: good ones as the pages lay
them out (and as Python's zipfile writes them, deflated), and hostile ones. Standard library only.

Usage: make_browser_zips.py OUT_FOLDER            the fixtures, one file each (see FIXTURES at the end)
       make_browser_zips.py OUT_FOLDER hostile      the benchmark's hostile zips (see main)
       make_browser_zips.py OUT_FOLDER end-records  zips and a backup folder whose end records are repeated (see main)
       make_browser_zips.py OUT_FOLDER bench N [T]
                                                  bench-N.zip: N assets with thumbnails of T random bytes (default
                                                  45,000: 60 KB as base64), deflated
"""

import base64
import hashlib
import io
import json
import os
import struct
import sys
import warnings
import zipfile
import zlib

NOTE = "This seal records the file digest. It does not describe the scene and it does not attest hardware."
KIND = "zizarodudava-archive-backup"
DOS_TIME, DOS_DATE = 0, 0x5D5D  # 29 October 2026 00:00:00 UTC


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode("utf-8")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def pages_zip(entries, flags=0x0800, method=0, crc_of=None, external=0, made_by=20):
    """A zip in the pages' exact layout: stored entries, no extras, no descriptors. `entries` is a list of
    (name, data), or of (name, data, crc, size) where data is already deflated; crc_of may change the recorded CRC
    of an entry."""
    out = io.BytesIO()
    central = io.BytesIO()
    for entry in entries:
        name, data = entry[:2]
        crc, size = entry[2:] if len(entry) == 4 else (zlib.crc32(data) & 0xFFFFFFFF, len(data))
        raw = name.encode("utf-8")
        if crc_of:
            crc = crc_of(name, crc)
        offset = out.tell()
        out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, DOS_TIME, DOS_DATE, crc, len(data),
                              size, len(raw), 0))
        out.write(raw)
        out.write(data)
        central.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, made_by, 20, flags, method, DOS_TIME, DOS_DATE,
                                  crc, len(data), size, len(raw), 0, 0, 0, 0, external, offset))
        central.write(raw)
    directory = central.getvalue()
    start = out.tell()
    out.write(directory)
    out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), start, 0))
    return out.getvalue()


def python_zip(entries, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression=method) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return out.getvalue()


def asset(asset_id, filename="clip.mov", kind="video", mime="video/quicktime", digest=None, **extra):
    record = {"id": asset_id, "collectionId": "col-trip", "archiveId": "arc-trip", "filename": filename,
              "byteSize": 1234, "mediaKind": kind, "mimeType": mime,
              "sha256": digest or sha256(asset_id.encode()), "sealedAt": "2026-10-28T09:15:00.000Z",
              "sealStatus": "anchored-polygon", "anchorReference": "0x" + "ab" * 32, "thumbnailDataUrl": None}
    record.update(extra)
    return record


def package(record, thumbnail=None, drop=(), manifest_data=None):
    """The pages' three-record package zip for an asset record."""
    manifest = {"version": 1, "id": record["id"], "filename": record["filename"], "byteSize": record["byteSize"],
                "mediaKind": record["mediaKind"], "mimeType": record["mimeType"], "sha256": record["sha256"],
                "sealedAt": record["sealedAt"], "collection": "Trip", "note": NOTE}
    certificate = {"version": 1, "id": record["id"], "filename": record["filename"], "collection": "Trip",
                   "sha256": record["sha256"], "sealedAt": record["sealedAt"], "sealStatus": record["sealStatus"],
                   "anchorReference": record["anchorReference"], "thumbnailDataUrl": thumbnail, "note": NOTE}
    receipt = {"version": 1, "id": record["id"], "sha256": record["sha256"], "sealedAt": record["sealedAt"],
               "sealStatus": record["sealStatus"], "anchorReference": record["anchorReference"],
               "relay": "anchor-relay", "algorithm": "sha256"}
    entries = [("manifest.json", manifest_data if manifest_data is not None else canonical(manifest)),
               ("certificate.json", canonical(certificate)), ("receipt.json", canonical(receipt))]
    return pages_zip([entry for entry in entries if entry[0] not in drop])


def catalogue(assets):
    return {"version": 2,
            "libraries": [{"id": "lib-browser", "name": "Browser shelf", "accent": "#00D26A", "fields": [],
                           "createdAt": "2026-10-01T00:00:00.000Z", "sortOrder": 0}],
            "collections": [{"id": "col-trip", "name": "Trip", "createdAt": "2026-10-01T00:00:00.000Z",
                             "libraryId": "lib-browser", "fields": []}],
            "archives": [{"id": "arc-trip", "name": "Trip", "collectionId": "col-trip", "fields": [],
                          "createdAt": "2026-10-01T00:00:00.000Z", "sortOrder": 0}],
            "assets": assets}


def backup(assets, packages, receipt_kind=KIND, upper_digest=None, unlisted=(), extra_entries=(), writer=pages_zip,
           index=None, extra_files=()):
    """Entries of a backup: index.json, the packages, receipt.json listing index.json and the packages."""
    index_data = canonical(index if index is not None else catalogue(assets))
    entries = [("index.json", index_data)]
    entries += [(f"assets/{asset_id}/package.qvn", data) for asset_id, data in packages]
    files = []
    for name, data in entries:
        if name in unlisted:
            continue
        digest = sha256(data)
        files.append({"path": name, "sha256": digest.upper() if name == upper_digest else digest})
    files += list(extra_files)
    entries += list(extra_entries)
    receipt = {"version": 1, "kind": receipt_kind, "createdAt": "2026-10-29T00:00:00.000Z",
               "collectionName": "Trip", "files": files}
    entries.append(("receipt.json", canonical(receipt)))
    return writer(entries)


def good_assets():
    records = [asset("a-1", "beach.jpg", "image", "image/jpeg"), asset("a-2", "clip.mov"),
               asset("QVN-1234-5678", "sample.jpg", "image", "image/jpeg"),
               asset("QVN-1234-56789", "not-a-sample.pdf", "pdf", "application/pdf")]
    return records, [(r["id"], package(r)) for r in records]


def with_zip64_entry(name, claimed):
    """A zip whose only entry declares `claimed` bytes through zip64 extra fields but holds a few."""
    data = b"tiny"
    raw = name.encode()
    extra = struct.pack("<HHQQ", 1, 16, claimed, claimed)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0x0800, 0, 0, DOS_DATE, zlib.crc32(data), 0xFFFFFFFF,
                        0xFFFFFFFF, len(raw), len(extra)) + raw + extra + data
    cextra = struct.pack("<HHQQQ", 1, 24, claimed, claimed, 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0x0800, 0, 0, DOS_DATE, zlib.crc32(data),
                          0xFFFFFFFF, 0xFFFFFFFF, len(raw), len(cextra), 0, 0, 0, 0, 0xFFFFFFFF) + raw + cextra
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


def many_entries(count):
    """`count` entries in all: a good one-asset backup plus empty filler entries the receipt does not list."""
    record = asset("a-1")
    fillers = [(f"filler/{i}", b"") for i in range(count - 3)]
    return backup([record], [("a-1", package(record))], extra_entries=fillers, writer=python_zip)


def claims_entries(count):
    """An end record claiming `count` entries over an empty directory."""
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count & 0xFFFF, count & 0xFFFF, 0, 0, 0) if count < 0x10000 \
        else zip64_end_claiming(count)


def zip64_end_claiming(count):
    record = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, 0, 0)
    locator = struct.pack("<IIQI", 0x07064B50, 0, 0, 1)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return record + locator + end


def deflated_zeros(name, size):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        with archive.open(name, "w", force_zip64=True) as entry:
            piece = bytes(1 << 20)
            left = size
            while left > 0:
                entry.write(piece[:min(left, len(piece))])
                left -= min(left, len(piece))
    return out.getvalue()


def deflated(data):
    """A raw deflate stream of `data` with the CRC and size a zip entry records, for pages_zip with method 8."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush(), zlib.crc32(data) & 0xFFFFFFFF, len(data)


def listed_many_times(count):
    """A good backup whose receipt also lists one deflated 64 MiB entry `count` times."""
    keep = asset("a-1")
    zeros = bytes(64 << 20)
    entries = [("index.json", canonical(catalogue([keep]))), ("assets/a-1/package.qvn", package(keep))]
    files = [{"path": name, "sha256": sha256(data)} for name, data in entries]
    files += [{"path": "z", "sha256": sha256(zeros)}] * count
    receipt = {"version": 1, "kind": KIND, "files": files}
    packed = [(name, *deflated(data)) for name, data in entries + [("receipt.json", canonical(receipt))]]
    return pages_zip(packed + [("z", *deflated(zeros))], method=8)


def declares_past_total(entries=17):
    """`entries` deflated entries of 64 MiB of zeros, one stream shared by all: about 1.1 GB declared in 1 MB."""
    zeros = deflated(bytes(64 << 20))
    return pages_zip([(f"zeros-{i}.bin", *zeros) for i in range(entries)], method=8)


def lies_about_size():
    """A good backup whose listed extra entry declares 1 KiB but inflates to 1 MiB (CRC of the full content)."""
    keep = asset("a-1")
    data, crc, _ = deflated(bytes(1 << 20))
    entries = [("index.json", canonical(catalogue([keep]))), ("assets/a-1/package.qvn", package(keep))]
    files = [{"path": name, "sha256": sha256(d)} for name, d in entries]
    files.append({"path": "liar.bin", "sha256": sha256(bytes(1 << 20))})
    receipt = canonical({"version": 1, "kind": KIND, "files": files})
    packed = [(name, *deflated(d)) for name, d in entries + [("receipt.json", receipt)]]
    return pages_zip(packed + [("liar.bin", data, crc, 1024)], method=8)


def split_zip(zipped):
    """A zip of no comment as the bytes before its central directory and the directory itself."""
    directory_start = struct.unpack_from("<I", zipped, len(zipped) - 6)[0]
    return zipped[:directory_start], zipped[directory_start:-22]


def end_record(entries, body, central):
    return body + central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, len(central), len(body), 0)


def listing_zeros(count, size):
    """The deflated entries of a good backup (index, package, a receipt that also lists `count` entries of `size`
    zeros), those entries' names, and the zeros deflated as (data, crc, size)."""
    keep = asset("a-1")
    zeros = bytes(size)
    names = [f"zeros-{i}.bin" for i in range(count)]
    good = [("index.json", canonical(catalogue([keep]))), ("assets/a-1/package.qvn", package(keep))]
    files = [{"path": name, "sha256": sha256(d)} for name, d in good]
    files += [{"path": name, "sha256": sha256(zeros)} for name in names]
    receipt = canonical({"version": 1, "kind": KIND, "files": files})
    return [(name, *deflated(d)) for name, d in good + [("receipt.json", receipt)]], names, deflated(zeros)


def one_stream_many_names(count, size=64 << 20):
    """A good backup plus `count` listed central entries of different names, all pointing at one local record of
    `size` zeros, deflated, which alone is written."""
    entries, names, (data, crc, size) = listing_zeros(count, size)
    body, central = split_zip(pages_zip(entries, method=8))
    offset = len(body)
    body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x0800, 8, DOS_TIME, DOS_DATE, crc, len(data), size,
                        len(names[0]), 0) + names[0].encode() + data
    for name in names:
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0x0800, 8, DOS_TIME, DOS_DATE, crc,
                               len(data), size, len(name), 0, 0, 0, 0, 0, offset) + name.encode()
    return end_record(3 + count, body, central)


def nested_entries():
    """A good backup plus a stored entry whose content is a whole second entry, local header and all; both
    listed."""
    keep = asset("a-1")
    good = [("index.json", canonical(catalogue([keep]))), ("assets/a-1/package.qvn", package(keep))]
    inner_data, inner_name = b"inner", b"inner.bin"
    crc = zlib.crc32(inner_data)
    inner = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x0800, 0, DOS_TIME, DOS_DATE, crc, len(inner_data),
                        len(inner_data), len(inner_name), 0) + inner_name + inner_data
    files = [{"path": name, "sha256": sha256(data)}
             for name, data in good + [("outer.bin", inner), ("inner.bin", inner_data)]]
    receipt = canonical({"version": 1, "kind": KIND, "files": files})
    body, central = split_zip(pages_zip(good + [("receipt.json", receipt), ("outer.bin", inner)]))
    central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0x0800, 0, DOS_TIME, DOS_DATE, crc,
                           len(inner_data), len(inner_data), len(inner_name), 0, 0, 0, 0, 0,
                           len(body) - len(inner)) + inner_name
    return end_record(5, body, central)


def central_headers(central):
    """A central directory as the bytes of each of its headers, in order."""
    headers, at = [], 0
    while at < len(central):
        name_bytes, extra_bytes, comment_bytes = struct.unpack_from("<HHH", central, at + 28)
        end = at + 46 + name_bytes + extra_bytes + comment_bytes
        headers.append(central[at:end])
        at = end
    return headers


def zip64_locator_to_overlap(count=15, size=1024):
    """A good backup plus `count` listed entries of `size` zeros, each its own deflated local record in the directory
    the plain end record points at; a zip64 locator just before that end record points at a directory of the same
    entries, by name and size, in which they all share the first one's record, and that is the directory libzip
    reads. Only a reader that finds the directory through the locator, as libzip does, sees them share one stream."""
    entries, names, (data, crc, size) = listing_zeros(count, size)
    entries += [(name, data, crc, size) for name in names]
    body, honest = split_zip(pages_zip(entries, method=8))
    headers = central_headers(honest)
    shared_at = struct.unpack_from("<I", headers[3], 42)[0]
    overlapping = headers[:4] + [header[:42] + struct.pack("<I", shared_at) + header[46:] for header in headers[4:]]
    overlap = b"".join(overlapping)
    record_at = len(body) + len(honest) + len(overlap)
    record = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, len(entries), len(entries), len(overlap),
                         len(body) + len(honest))
    locator = struct.pack("<IIQI", 0x07064B50, 0, record_at, 1)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(honest), len(body), 0)
    return body + honest + overlap + record + locator + end


def comment_holding_end_record():
    """A good backup whose comment holds the bytes of an end record for a directory that is not there."""
    keep = asset("a-1")
    zipped = backup([keep], [("a-1", package(keep))])
    fake = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, 0, 0, 0)
    comment = b"note " + fake
    return zipped[:-2] + struct.pack("<H", len(comment)) + comment


END_RECORDS_IN_TAIL = (65535 + 22) // 22  # as many as the room libzip searches holds


def repeated_end_record(zipped, copies=END_RECORDS_IN_TAIL):
    """A zip of no comment followed by `copies` more of its end record, each declaring the same directory."""
    return zipped + zipped[-22:] * copies


def differing_end_records(zipped, copies=END_RECORDS_IN_TAIL, field="entries"):
    """A zip of no comment followed by `copies` more end records of its directory, the i-th declaring i + 1 more
    entries than it holds, or (field "bytes") a directory i + 1 bytes longer."""
    entries, size = struct.unpack_from("<HI", zipped, len(zipped) - 12)
    records = []
    for i in range(copies):
        count, length = (entries + i + 1, size) if field == "entries" else (entries, size + i + 1)
        records.append(zipped[-22:-14] + struct.pack("<HHI", count, count, length) + zipped[-6:])
    return zipped + b"".join(records)


def comment_copying_end_record(zipped):
    """A zip of no comment whose comment is then a copy of its end record."""
    return zipped[:-2] + struct.pack("<H", 22) + zipped[-22:]


def count_wrapped(zipped, count=0):
    """A zip of no comment whose end record declares `count` entries, as a 16-bit count that wrapped would."""
    return zipped[:-14] + struct.pack("<HH", count, count) + zipped[-10:]


def repeated_end_package(record, entries=3):
    """The package of `record` with `entries` entries in all, its end record repeated over its last 64 KiB."""
    records = zipfile.ZipFile(io.BytesIO(package(record)))
    inner = [(name, records.read(name)) for name in records.namelist()]
    inner += [(f"extra-{i}.json", b"{}") for i in range(entries - 3)]
    return repeated_end_record(pages_zip(inner))


def package_of_repeated_end_records(entries=3):
    """A good backup of one asset whose package holds `entries` entries and repeats its end record over 64 KiB."""
    keep = asset("a-1")
    return backup([keep], [("a-1", repeated_end_package(keep, entries))], writer=python_zip)


def differing_end_package(record, entries=3):
    """The package of `record` with `entries` entries in all, followed by end records over its last 64 KiB that each
    declare more entries than it holds."""
    records = zipfile.ZipFile(io.BytesIO(package(record)))
    inner = [(name, records.read(name)) for name in records.namelist()]
    inner += [(f"extra-{i}.json", b"{}") for i in range(entries - 3)]
    return differing_end_records(pages_zip(inner))


def backup_folder(folder, zipped):
    """The entries of a backup zip written as the files of a backup folder."""
    with zipfile.ZipFile(io.BytesIO(zipped)) as archive:
        for name in archive.namelist():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(archive.read(name))


def package_of_empty_objects(size):
    """A good backup of one asset whose package records are objects padded with `size` bytes of {},{},...,
    deflated in the package."""
    keep = asset("a-1")
    padding = "[" + ",".join(["{}"] * (size // 3)) + "]"
    records = zipfile.ZipFile(io.BytesIO(package(keep)))
    entries = []
    for name in ("manifest.json", "certificate.json", "receipt.json"):
        text = records.read(name).decode()
        entries.append((name, (text[:-1] + ',"padding":' + padding + "}").encode()))
    return backup([keep], [("a-1", python_zip(entries))])


def receipt_keys_out_of_order(count):
    """A good backup whose receipt also holds `count` unknown keys of four characters in descending order, nine bytes
    each: 7,450,000 of them take just under 64 MiB."""
    keep = asset("a-1")
    zipped = zipfile.ZipFile(io.BytesIO(backup([keep], [("a-1", package(keep))])))
    entries = [(name, zipped.read(name)) for name in zipped.namelist()]
    digits = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"

    def key(n):
        return "".join(digits[(n >> shift) & 63] for shift in (18, 12, 6, 0))

    keys = "".join(f',"{key(n)}":0' for n in range(count - 1, -1, -1))
    text = canonical(json.loads(entries[-1][1]))[:-1] + keys.encode() + b"}"
    return pages_zip(entries[:-1] + [("receipt.json", *deflated(text))], method=8)


def receipt_with_byte_order_mark():
    keep = asset("a-1")
    zipped = zipfile.ZipFile(io.BytesIO(backup([keep], [("a-1", package(keep))])))
    entries = [(name, zipped.read(name)) for name in zipped.namelist()]
    return pages_zip(entries[:-1] + [("receipt.json", b"\xef\xbb\xbf" + entries[-1][1])])


def listing_without_path(element):
    keep = asset("a-1")
    return backup([keep], [("a-1", package(keep))], extra_files=[element])


def huge_receipt(element):
    """A zip whose receipt.json is a backup's receipt listing `element` until it is 64 MiB."""
    head = b'{"kind":"' + KIND.encode() + b'","files":['
    count = ((64 << 20) - len(head) - 2) // (len(element) + 1)
    receipt = head + b",".join([element] * count) + b"]}"
    return pages_zip([("receipt.json", *deflated(receipt))], method=8)


def many_listed_entries(count):
    """A good backup whose receipt also lists `count` entries of 64 MiB of zeros, each deflated on its own."""
    keep = asset("a-1")
    zeros = bytes(64 << 20)
    stream = deflated(zeros)
    entries = [("index.json", canonical(catalogue([keep]))), ("assets/a-1/package.qvn", package(keep))]
    files = [{"path": name, "sha256": sha256(data)} for name, data in entries]
    files += [{"path": f"zeros-{i}.bin", "sha256": sha256(zeros)} for i in range(count)]
    receipt = canonical({"version": 1, "kind": KIND, "files": files})
    packed = [(name, *deflated(data)) for name, data in entries + [("receipt.json", receipt)]]
    return pages_zip(packed + [(f"zeros-{i}.bin", *stream) for i in range(count)], method=8)


def bench(count, thumbnail_bytes=45_000):
    thumbnail = "data:image/jpeg;base64," + base64.b64encode(os.urandom(thumbnail_bytes)).decode()
    records = [asset(f"bench-{i:06d}", f"photo-{i}.jpg", "image", "image/jpeg") for i in range(count)]
    return backup(records, [(r["id"], package(r, thumbnail)) for r in records], writer=python_zip)


def fixtures():
    records, packages = good_assets()
    yield "good-pages.zip", backup(records, packages, upper_digest="assets/a-2/package.qvn")
    yield "good-deflated.zip", backup(records, packages, writer=python_zip)
    big_thumb = "data:image/jpeg;base64," + base64.b64encode(bytes(1_500_000)).decode()
    large = [asset(f"big-{i}", f"big-{i}.jpg", "image", "image/jpeg") for i in range(4)]
    yield "large.zip", backup(large, [(r["id"], package(r, big_thumb)) for r in large], writer=python_zip)

    # Skipped assets beside imported ones.
    keep = asset("a-1")
    no_manifest = asset("b-no-manifest")
    no_zip = asset("b-not-a-zip")
    unsafe = asset("../escape")
    unlisted = asset("b-unlisted")
    inflating = asset("b-inflating")
    yield "some-skipped.zip", backup(
        [keep, no_manifest, no_zip, unsafe, unlisted, inflating],
        [("a-1", package(keep)), ("b-no-manifest", package(no_manifest, drop=("manifest.json",))),
         ("b-not-a-zip", b"no zip at all"), ("../escape", package(unsafe)),
         ("b-unlisted", package(unlisted)),
         ("b-inflating", python_zip([("manifest.json", bytes(17 << 20)), ("certificate.json", b"{}"),
                                     ("receipt.json", b"{}")]))],
        unlisted=("assets/b-unlisted/package.qvn",))

    # Names that would leave the Archive root if anything extracted by name, and links.
    yield "hostile-names.zip", backup(
        [keep], [("a-1", package(keep))],
        extra_entries=[("../x", b"outside"), ("/etc/x", b"outside"), ("a\\b", b"backslash"), ("folder/", b"")])
    yield "symlink.zip", pages_zip([("index.json", b"{}"), ("link", b"/etc/passwd")], external=(0o120777 << 16),
                                   made_by=(3 << 8) | 20)
    yield "zip64-10gb.zip", with_zip64_entry("huge.bin", 10 * 1024 ** 3)
    yield "deflated-past-64mib.zip", deflated_zeros("zeros.bin", (64 << 20) + 1)
    yield "deflated-64mib.zip", deflated_zeros("zeros.bin", 64 << 20)
    yield "entries-20000.zip", many_entries(20000)
    yield "entries-20001.zip", many_entries(20001)
    yield "claims-20-million.zip", zip64_end_claiming(20_000_000)
    bogus_receipt = ("receipt.json", canonical({"kind": "something else"}))
    yield "duplicate-names.zip", backup([keep], [("a-1", package(keep))], extra_entries=[bogus_receipt],
                                        writer=python_zip)
    yield "bzip2.zip", backup([keep], [("a-1", package(keep))], writer=lambda e: python_zip(e, zipfile.ZIP_BZIP2))
    yield "encrypted-flag.zip", pages_zip([("index.json", b"{}"), ("receipt.json", b"{}")], flags=0x0801)
    yield "bad-crc.zip", backup([keep], [("a-1", package(keep))],
                                writer=lambda e: pages_zip(e, crc_of=lambda n, c: c ^ 1 if n == "index.json" else c))
    yield "kind-in-capitals.zip", backup([keep], [("a-1", package(keep))], receipt_kind=KIND.upper())
    yield "index-unlisted.zip", backup([keep], [("a-1", package(keep))], unlisted=("index.json",))
    yield "listed-100000-times.zip", listed_many_times(100_000)
    yield "listed-again-otherwise.zip", backup([keep], [("a-1", package(keep))],
                                               extra_files=[{"path": "index.json", "sha256": "00" * 32}])
    yield "declares-past-1gib.zip", declares_past_total()
    yield "lies-about-size.zip", lies_about_size()
    yield "unlisted-bad-crc.zip", backup([keep], [("a-1", package(keep))], extra_entries=[("junk.bin", b"junk")],
                                         writer=lambda e: pages_zip(e, crc_of=lambda n, c: c ^ 1 if n == "junk.bin"
                                                                    else c))
    yield "listed-without-path.zip", listing_without_path({"sha256": "00" * 32})
    yield "listed-as-a-list.zip", listing_without_path([])
    yield "nested-entries.zip", nested_entries()
    yield "one-record-two-names.zip", one_stream_many_names(2, 1024)
    yield "no-receipt.zip", pages_zip([("index.json", canonical(catalogue([])))])
    yield "zip64-locator-to-overlap.zip", zip64_locator_to_overlap()
    yield "comment-holds-end-record.zip", comment_holding_end_record()
    yield "package-of-empty-objects.zip", package_of_empty_objects(1_500_000)
    yield "receipt-keys-out-of-order.zip", receipt_keys_out_of_order(100_000)
    yield "receipt-with-byte-order-mark.zip", receipt_with_byte_order_mark()
    yield "listed-long-path.zip", listing_without_path({"path": "p" * 1_000_000, "sha256": "00" * 32})
    yield "not-a-zip.zip", b"PK\x03\x04 but nothing after"
    yield "repeated-end-records.zip", repeated_end_record(backup([keep], [("a-1", package(keep))]))
    yield "two-end-records.zip", repeated_end_record(backup([keep], [("a-1", package(keep))]), 1)
    yield "three-end-records.zip", repeated_end_record(backup([keep], [("a-1", package(keep))]), 2)
    yield "end-record-declaring-more.zip", differing_end_records(backup([keep], [("a-1", package(keep))]), 1)
    yield "end-record-count-wrapped.zip", count_wrapped(backup([keep], [("a-1", package(keep))]))
    yield "package-of-repeated-end-records.zip", package_of_repeated_end_records()


def main():
    warnings.simplefilter("ignore")  # zipfile warns of the duplicate names written on purpose
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if len(sys.argv) == 3 and sys.argv[2] == "hostile":
        for name, data in (("listed-700000-times.zip", listed_many_times(700_000)),
                           ("declares-past-1gib.zip", declares_past_total()),
                           ("receipt-of-empty-objects.zip", huge_receipt(b"{}")),
                           ("receipt-of-empty-lists.zip", huge_receipt(b"[]")),
                           ("listed-15-entries-of-64mib.zip", many_listed_entries(15)),
                           ("one-stream-15-names.zip", one_stream_many_names(15)),
                           ("package-of-16mib-records.zip", package_of_empty_objects(16 << 20)),
                           ("receipt-of-7450000-keys.zip", receipt_keys_out_of_order(7_450_000)),
                           ("zip64-locator-to-15-names.zip", zip64_locator_to_overlap(15, 64 << 20)),
                           ("listed-path-of-60mb.zip", listing_without_path({"path": "p" * 60_000_000,
                                                                             "sha256": "00" * 32}))):
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
        return
    if len(sys.argv) == 3 and sys.argv[2] == "end-records":
        for name, data in (("package-of-repeated-end-records.zip", package_of_repeated_end_records(200)),
                           ("repeated-end-package.zip", repeated_end_package(asset("a-1"), 200)),
                           ("repeated-end-records-2000.zip", repeated_end_record(many_entries(2000))),
                           ("repeated-end-records-20000.zip", repeated_end_record(many_entries(20000))),
                           ("end-records-declaring-0.zip", repeated_end_record(count_wrapped(many_entries(2000)))),
                           ("end-records-declaring-more-2000.zip", differing_end_records(many_entries(2000))),
                           ("end-records-longer-2000.zip", differing_end_records(many_entries(2000), field="bytes")),
                           ("differing-end-package.zip", differing_end_package(asset("a-1"), 200)),
                           ("comment-copies-end-record-20000.zip",
                            comment_copying_end_record(many_entries(20000)))):
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
        backup_folder(os.path.join(out, "backup-of-repeated-end-package"), package_of_repeated_end_records(200))
        return
    if len(sys.argv) in (4, 5) and sys.argv[2] == "bench":
        count = int(sys.argv[3])
        with open(os.path.join(out, f"bench-{count}.zip"), "wb") as f:
            f.write(bench(count, *(int(arg) for arg in sys.argv[4:])))
        return
    for name, data in fixtures():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
