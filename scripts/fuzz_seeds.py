#!/usr/bin/python3
"""Writes a small seed corpus for one fuzz target into a folder.

usage: scripts/fuzz_seeds.py NAME FOLDER

The seeds are tiny files made with ffmpeg, flac, metaflac and mutagen: a short tone in each
format the target reads, with a few tags and a small picture, so the fuzzer starts inside
the structures instead of having to find them. Nothing is downloaded.
"""
import os
import struct
import subprocess
import sys
import tempfile

PICTURE = bytes.fromhex("ffd8ffe000104a46494600010100000100010000ffd9")  # a minimal JPEG


def ffmpeg(out, *codec, seconds="0.05", rate="8000"):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency=440:sample_rate={rate}:duration={seconds}", "-ac", "1",
                    *codec, out], check=True)


def tagged(path, tags):
    import mutagen
    f = mutagen.File(path)
    if f.tags is None:
        f.add_tags()
    for k, v in tags.items():
        f.tags[k] = v
    f.save()


def asf(folder):
    from mutagen import asf as m
    plain = os.path.join(folder, "plain.wma")
    ffmpeg(plain, "-c:a", "wmav2", "-b:a", "32k", "-metadata", "title=T", "-metadata", "artist=A")
    rich = os.path.join(folder, "rich.wma")
    ffmpeg(rich, "-c:a", "wmav2", "-b:a", "32k")
    f = m.ASF(rich)
    f["Title"] = "Title"
    f["WM/AlbumTitle"] = "Album"
    f["WM/TrackNumber"] = [m.ASFDWordAttribute(3)]
    f["WM/Flag"] = [m.ASFBoolAttribute(True)]
    f["WM/Big"] = [m.ASFQWordAttribute(1 << 40)]
    f["WM/Word"] = [m.ASFWordAttribute(7)]
    f["WM/Guid"] = [m.ASFGUIDAttribute(b"0123456789abcdef")]
    f["WM/Lang"] = [m.ASFUnicodeAttribute("x", language=1)]
    pic = struct.pack("<BI", 3, len(PICTURE)) + "image/jpeg\0".encode("utf-16-le") + \
        "\0".encode("utf-16-le") + PICTURE
    f["WM/Picture"] = [m.ASFByteArrayAttribute(pic)]
    f.save()


def flac(folder):
    native = os.path.join(folder, "native.flac")
    ffmpeg(native, "-c:a", "flac", "-metadata", "title=T", "-metadata", "artist=A")
    with tempfile.NamedTemporaryFile(suffix=".jpg") as pic:
        pic.write(PICTURE)
        pic.flush()
        # ffmpeg leaves 8 KB of padding, which would only make every input larger.
        subprocess.run(["metaflac", "--remove", "--block-type=PADDING", "--dont-use-padding",
                        native], check=True)
        subprocess.run(["metaflac", f"--import-picture-from=3|image/jpeg|front|1x1x24|{pic.name}",
                        "--set-tag=ALBUM=B", "--add-padding=64", native], check=True)
    behind_id3 = os.path.join(folder, "id3.flac")
    with open(native, "rb") as src, open(behind_id3, "wb") as out:
        tag = b"TIT2" + struct.pack(">I", 3) + b"\0\0\0T\0"
        out.write(b"ID3\x03\0\0" + bytes([0, 0, 0, len(tag)]) + tag + src.read())
    ffmpeg(os.path.join(folder, "ogg.oga"), "-c:a", "flac", "-f", "ogg",
           "-metadata", "title=T")


def ogg(folder):
    vorbis = os.path.join(folder, "a.ogg")
    ffmpeg(vorbis, "-c:a", "libvorbis", "-metadata", "title=T", "-metadata", "artist=A")
    opus = os.path.join(folder, "a.opus")
    ffmpeg(opus, "-c:a", "libopus", "-b:a", "16k", "-metadata", "title=T")
    from mutagen.flac import Picture
    import base64
    p = Picture()
    p.type, p.mime, p.data = 3, "image/jpeg", PICTURE
    tagged(vorbis, {"METADATA_BLOCK_PICTURE": base64.b64encode(p.write()).decode()})


def id3v2(folder):
    from mutagen import id3
    for version in (3, 4):
        mp3 = os.path.join(folder, f"v2{version}.mp3")
        ffmpeg(mp3, "-c:a", "libmp3lame", "-b:a", "8k", "-id3v2_version", str(version),
               "-metadata", "title=T", "-metadata", "artist=A")
        f = id3.ID3(mp3)
        f.add(id3.COMM(encoding=1, lang="eng", desc="d", text="comment"))
        f.add(id3.TXXX(encoding=3, desc="key", text="value"))
        f.add(id3.APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=PICTURE))
        f.add(id3.POPM(email="a@b", rating=128, count=2))
        f.add(id3.WXXX(encoding=0, desc="u", url="http://x"))
        f.add(id3.PRIV(owner="o", data=b"\1\2"))
        f.add(id3.PCNT(count=5))
        f.add(id3.USLT(encoding=1, lang="eng", desc="", text="lyrics"))
        f.save(mp3, v2_version=version)
    v22 = os.path.join(folder, "v22.mp3")
    frame = b"TT2" + struct.pack(">I", 3)[1:] + b"\0ab"
    with open(os.path.join(folder, "v23.mp3"), "rb") as src, open(v22, "wb") as out:
        data = src.read()
        size = sum(b << (7 * (3 - i)) for i, b in enumerate(data[6:10]))
        out.write(b"ID3\x02\0\0" + bytes([0, 0, 0, len(frame)]) + frame + data[10 + size:])


def decode(folder):
    for name, codec in [("a.wav", ["-c:a", "pcm_s16le"]), ("a.mp3", ["-c:a", "libmp3lame"]),
                        ("a.flac", ["-c:a", "flac"]), ("a.ogg", ["-c:a", "libvorbis"]),
                        ("a.opus", ["-c:a", "libopus"]), ("a.wma", ["-c:a", "wmav2"]),
                        ("a.m4a", ["-c:a", "aac"]), ("a.aiff", ["-c:a", "pcm_s16be"])]:
        ffmpeg(os.path.join(folder, name), *codec, seconds="0.1")
    # A one-note standard MIDI file.
    track = bytes.fromhex("00903c40" "8160803c00" "00ff2f00")
    with open(os.path.join(folder, "a.mid"), "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) +
                b"MTrk" + struct.pack(">I", len(track)) + track)


def playlist(folder):
    head = ['<?xml version="1.0" encoding="ISO-8859-1"?>',
            '<!DOCTYPE playliste[<!ELEMENT playliste ANY>]>', "<playliste m_vaskelo>"]
    paths = ["/music/a.mp3", "/music/Grüße/b.flac", "relative.ogg", "/x/<y>/</entry>.wma"]
    lines = head + [f'<entry name="{k}">{p}</entry>' for k, p in enumerate(paths)] + \
        ["</playliste m_vaskelo>"]
    with open(os.path.join(folder, "utf8.vsk"), "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("utf-8"))
    with open(os.path.join(folder, "latin.vsk"), "wb") as f:
        f.write("".join(l + "\n" for l in lines[:4] + lines[-1:]).encode("cp1252"))


def playlistwrite(folder):
    # The first byte picks UTF-8 (even) or UTF-16 (odd); 0xFF separates the paths.
    with open(os.path.join(folder, "utf8"), "wb") as f:
        f.write(b"\0" + b"\xff".join(p.encode() for p in ["/m/a.mp3", "/m/Grüße.flac", "b"]))
    with open(os.path.join(folder, "utf16"), "wb") as f:
        f.write(b"\1" + b"\xff".join(p.encode("utf-16-le") for p in ["/m/a.mp3", "c"]))


def stylesheet(folder):
    # The shipped sheets are the seeds: every kind of rule the program writes.
    styles = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "styles")
    for name in sorted(os.listdir(styles)):
        with open(os.path.join(styles, name), "rb") as src, \
                open(os.path.join(folder, name.replace(" ", "_")), "wb") as dst:
            dst.write(src.read())
    with open(os.path.join(folder, "odd.qss"), "wb") as f:
        f.write(b'QWidget[x="}"] { image: url("a{b}.png"); color: rgb(1,2,3) } /* c */')


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    name, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    globals()[name](folder)
