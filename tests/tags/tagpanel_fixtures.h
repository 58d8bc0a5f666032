// Fixtures of the tag panel and tag transfer tests: tagged audio files of every panel format
// written and read back by mutagen (a reader we did not write), and JPEG pictures.
#pragma once

#include "support/TestSupport.h"
#include "tags/CoverArt.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

namespace tpfix {

// mutagen as a small command line: "write FILE DESC" sets tags and pictures from a JSON description,
// "read FILE" prints the tags (names lower-cased, values as lists of texts) and pictures
// (with the JPEG's own width and height) as JSON.
inline const char* kMutagenScript = R"PY(
import sys, json, base64, struct, hashlib
from mutagen.id3 import ID3, ID3NoHeaderError, Frames, APIC, COMM, TXXX
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.oggopus import OggOpus
from mutagen.asf import ASF, ASFByteArrayAttribute

def jpeg_size(d):
    i = 2
    while i + 9 < len(d):
        if d[i] != 0xFF: return (0, 0)
        m = d[i+1]
        if m in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack('>HH', d[i+5:i+9]); return (w, h)
        i += 2 + struct.unpack('>H', d[i+2:i+4])[0]
    return (0, 0)

def pic(mime, ptype, desc, data, w=None, h=None):
    jw, jh = jpeg_size(data) if data[:2] == b'\xff\xd8' else (0, 0)
    return {"mime": mime, "type": int(ptype), "desc": desc, "size": len(data),
            "sha": hashlib.sha256(data).hexdigest(), "jpeg_width": jw, "jpeg_height": jh,
            "width": w, "height": h}

def wm_picture(v):
    t = v[0]; n = struct.unpack('<I', v[1:5])[0]; i = 5
    def s(i):
        j = i
        while v[j:j+2] != b'\0\0': j += 2
        return v[i:j].decode('utf-16-le'), j + 2
    mime, i = s(i); desc, i = s(i)
    return pic(mime, t, desc, v[i:i+n])

def ext(p): return p.rsplit('.', 1)[-1].lower()

def kind(p):
    e = ext(p)
    return {"flac": FLAC, "ogg": OggVorbis, "opus": OggOpus, "wma": ASF}.get(e)

def read(p):
    out = {"tags": {}, "pictures": []}
    if ext(p) == "mp3":
        try: t = ID3(p)
        except ID3NoHeaderError: return out
        out["version"] = t.version[1]
        for k, f in t.items():
            if k.startswith("APIC"):
                out["pictures"].append(pic(f.mime, f.type, f.desc, f.data)); continue
            out["tags"][k.lower()] = [str(x) for x in f.text] if hasattr(f, "text") else [repr(f)]
        return out
    f = kind(p)(p)
    if ext(p) == "wma":
        for k, vals in f.tags.items():
            if k == "WM/Picture":
                out["pictures"] += [wm_picture(v.value) for v in vals]
            else:
                out["tags"][k.lower()] = [str(v) for v in vals]
        return out
    for k, v in (f.tags or {}).items():
        if k.lower() == "metadata_block_picture":
            for b in v:
                q = Picture(base64.b64decode(b))
                out["pictures"].append(pic(q.mime, q.type, q.desc, q.data, q.width, q.height))
            continue
        out["tags"].setdefault(k.lower(), []).extend(v)
    if ext(p) == "flac":
        out["pictures"] = [pic(q.mime, q.type, q.desc, q.data, q.width, q.height)
                           for q in f.pictures]
    return out

def write(p, desc):
    pics = []
    for q in desc.get("pictures", []):
        data = open(q["file"], "rb").read()
        pics.append((q.get("mime", "image/jpeg"), q.get("type", 3), q.get("desc", ""), data))
    tags = desc.get("tags", {})
    if ext(p) == "mp3":
        try: t = ID3(p)
        except ID3NoHeaderError: t = ID3()
        for k, v in tags.items():
            if k == "COMM": t.add(COMM(encoding=3, lang="eng", desc="", text=[v]))
            elif k.startswith("TXXX:"): t.add(TXXX(encoding=3, desc=k[5:], text=[v]))
            else: t.add(Frames[k](encoding=3, text=[v]))
        for m, ty, d, data in pics:
            t.add(APIC(encoding=3, mime=m, type=ty, desc=d, data=data))
        t.save(p, v2_version=desc.get("v2", 3))
        return
    f = kind(p)(p)
    if f.tags is None: f.add_tags()
    if ext(p) == "wma":
        for k, v in tags.items(): f.tags[k] = [v]
        vals = []
        for m, ty, d, data in pics:
            b = bytes([ty]) + struct.pack('<I', len(data)) + m.encode('utf-16-le') + b'\0\0' \
                + d.encode('utf-16-le') + b'\0\0' + data
            vals.append(ASFByteArrayAttribute(b))
        if vals: f.tags["WM/Picture"] = vals
        f.save(); return
    for k, v in tags.items(): f.tags[k] = [v]
    if ext(p) == "flac":
        for m, ty, d, data in pics:
            q = Picture(); q.mime = m; q.type = ty; q.desc = d; q.data = data
            f.add_picture(q)
    elif pics:
        enc = []
        for m, ty, d, data in pics:
            q = Picture(); q.mime = m; q.type = ty; q.desc = d; q.data = data
            enc.append(base64.b64encode(q.write()).decode("ascii"))
        f.tags["METADATA_BLOCK_PICTURE"] = enc
    f.save()

if sys.argv[1] == "read":
    print(json.dumps(read(sys.argv[2])))
else:
    write(sys.argv[2], json.loads(sys.argv[3]))
)PY";

// Checks whether Python can import mutagen. An exit code of 0 means it is installed.
inline bool haveMutagen() {
    return testsupport::run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"), QStringLiteral("import mutagen")})
               .exitCode == 0;
}

// Reads a file with mutagen; an empty object (and a failed expectation) on error.
inline QJsonObject mutagenRead(const QString& path) {
    // With -c the script gets sys.argv[1] = "read" and sys.argv[2] = path, as its dispatch at the
    // end expects.
    const auto r = testsupport::run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QString::fromUtf8(kMutagenScript), QStringLiteral("read"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Output that is not JSON parses to a null document, and object() then gives an empty object.
    return QJsonDocument::fromJson(r.out).object();
}

// The description goes to the script as compact JSON in sys.argv[3].
inline bool mutagenWrite(const QString& path, const QJsonObject& desc) {
    const auto r = testsupport::run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QString::fromUtf8(kMutagenScript), QStringLiteral("write"), path,
         QString::fromUtf8(QJsonDocument(desc).toJson(QJsonDocument::Compact))});
    // Records the failure with the script's error output and also reports it to the caller.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return r.exitCode == 0;
}

// The first text of a tag as mutagen reads it (name in any case); empty when missing.
inline QString tagText(const QJsonObject& read, const QString& name) {
    // The script lower-cases every tag name, so the lookup lower-cases the requested name too.
    const QJsonArray v =
        read.value(QStringLiteral("tags")).toObject().value(name.toLower()).toArray();
    // Multi-valued tags give only their first text.
    return v.isEmpty() ? QString() : v.first().toString();
}

// True for a present tag even when its list of texts is empty.
inline bool hasTag(const QJsonObject& read, const QString& name) {
    return read.value(QStringLiteral("tags")).toObject().contains(name.toLower());
}

// Each entry carries the fields the script's pic function sets, such as mime, type, size, sha and
// the JPEG's own dimensions.
inline QJsonArray pictures(const QJsonObject& read) {
    return read.value(QStringLiteral("pictures")).toArray();
}

// A JPEG of the given size in a colour, encoded by our encoder.
inline QByteArray jpegOf(int width, int height, uchar red = 200, uchar green = 40,
                         uchar blue = 40) {
    RgbImage img;
    img.width = width;
    img.height = height;
    // qsizetype keeps width * height * 3 from overflowing int for large images.
    img.pixels.resize(qsizetype(width) * height * 3);
    // Fills every pixel with the same red, green and blue triplet.
    for (qsizetype i = 0; i < img.pixels.size(); i += 3) {
        img.pixels[i] = char(red);
        img.pixels[i + 1] = char(green);
        img.pixels[i + 2] = char(blue);
    }
    return coverart::encodeJpeg(img);
}

// Returns the path even when opening fails. The failed expectation is what reports it.
inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A short tone in the format of the extension, without any tags of ffmpeg's own.
inline bool makeAudio(const QString& path, double seconds = 1.0) {
    // The text after the last dot, lower-cased, picks the codec below.
    const QString ext = path.section(QLatin1Char('.'), -1).toLower();
    // -map_metadata -1 drops input metadata, and +bitexact keeps ffmpeg from writing its own
    // encoder tags.
    QStringList args = {QStringLiteral("-map_metadata"), QStringLiteral("-1"),
                        QStringLiteral("-fflags"), QStringLiteral("+bitexact")};
    // -id3v2_version 0 writes the MP3 without an ID3v2 tag. Other extensions, such as flac, get no
    // codec arguments.
    if (ext == QLatin1String("mp3"))
        args << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
             << QStringLiteral("128k") << QStringLiteral("-id3v2_version") << QStringLiteral("0");
    else if (ext == QLatin1String("ogg"))
        args << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
    else if (ext == QLatin1String("opus"))
        args << QStringLiteral("-c:a") << QStringLiteral("libopus");
    else if (ext == QLatin1String("wma"))
        args << QStringLiteral("-c:a") << QStringLiteral("wmav2");
    // Opus gets 48000 Hz, its native rate. Every other format gets 44100.
    return testsupport::makeTone(path, seconds, 440, ext == QLatin1String("opus") ? 48000 : 44100,
                                 2, args);
}

} // namespace tpfix
