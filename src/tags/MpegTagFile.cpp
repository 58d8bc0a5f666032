/*
 * Reads, edits and writes the ID3v2 tag at the start of an MPEG audio file. ReadFromStream checks
 * the 10-byte header with readHeader, skips any extended header, resynchronises the body of
 * pre-2.4 tags, and walks the frame headers into TID3v2Frame objects owned by Frames; for 2.4 it
 * first tests which of the two frame-size readings leads cleanly through the body. The getters and
 * setters find, add, update or delete entries in Frames, and an empty value deletes. WriteToFile
 * renders the frames with renderTag, then either overwrites only the old tag region when the new
 * tag fits, or rewrites the whole file as tag, fresh padding and copied audio; RemoveFromFile
 * rewrites the file without the tag.
 */
#include "tags/MpegTagFile.h"

#include "base/RegularFile.h"
#include "tags/TagIo.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Decodes four bytes at `at` as 7-bit groups, most significant first, without clearing bit 7 of
// each byte; e.g. 00 00 02 01 gives 2*128+1 = 257. The caller must supply at least at+4 bytes.
uint32_t syncsafeUnmasked(const QByteArray& b, int at) {
    auto u = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return (uint32_t(u[0]) << 21) | (uint32_t(u[1]) << 14) | (uint32_t(u[2]) << 7) | u[3];
}

// Same decoding with bit 7 of each byte cleared, so the result never exceeds 0x0FFFFFFF.
uint32_t syncsafe7(const QByteArray& b, int at) {
    auto u = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return (uint32_t(u[0] & 0x7F) << 21) | (uint32_t(u[1] & 0x7F) << 14) |
           (uint32_t(u[2] & 0x7F) << 7) | (u[3] & 0x7F);
}

// Stores v as four 7-bit groups, the inverse of syncsafe7; bits above the 28th are dropped. For
// example 257 is written as 00 00 02 01. b must already hold at+4 bytes.
void putSyncsafe(QByteArray& b, int at, uint32_t v) {
    b[at] = char((v >> 21) & 0x7F);
    b[at + 1] = char((v >> 14) & 0x7F);
    b[at + 2] = char((v >> 7) & 0x7F);
    b[at + 3] = char(v & 0x7F);
}

// An empty or "*" wanted language matches any stored language.
bool languageMatches(const QString& want, const QString& have) {
    return want == QLatin1String("*") || want.isEmpty() || want == have;
}

// Size of the tag at the start of the device, as the header says; 0 when there is none.
qint64 existingTagSize(QIODevice& in) {
    // Moves the device's position to 0 (and past the header), so callers that read afterwards must
    // seek again.
    if (!in.seek(0))
        return 0;
    const QByteArray h = in.read(10);
    // Only major versions 2 to 4 are taken as a tag.
    if (h.size() < 10 || !h.startsWith("ID3") || h[3] < 2 || h[3] > 4)
        return 0;
    // The size field counts the bytes after the 10-byte header, and a 2.4 footer adds another 10;
    // a size field of 1000 with the footer flag gives 1020.
    qint64 size = qint64(syncsafeUnmasked(h, 6)) + 10;
    if (h[3] == 4 && (uint8_t(h[5]) & 0x10))
        size += 10;
    return size;
}

} // namespace

// Built on the first call and kept for the process; a genre's position in the list is its numeric
// code, so GetGenre and SetGenre depend on this order.
const QStringList& Genres() {
    static const QStringList g =
        QStringLiteral("Blues|Classic Rock|Country|Dance|Disco|Funk|Grunge|Hip-Hop|"
                       "Jazz|Metal|New Age|Oldies|Other|Pop|R&B|Rap|Reggae|Rock|"
                       "Techno|Industrial|Alternative|Ska|Death Metal|Pranks|"
                       "Soundtrack|Euro-Techno|Ambient|Trip-Hop|Vocal|Jazz+Funk|"
                       "Fusion|Trance|Classical|Instrumental|Acid|House|Game|"
                       "Sound Clip|Gospel|Noise|AlternRock|Bass|Soul|Punk|Space|"
                       "Meditative|Instrumental Pop|Instrumental Rock|Ethnic|Gothic|"
                       "Darkwave|Techno-Industrial|Electronic|Pop-Folk|Eurodance|"
                       "Dream|Southern Rock|Comedy|Cult|Gangsta|Top 40|"
                       "Christian Rap|Pop/Funk|Jungle|Native American|Cabaret|"
                       "New Wave|Psychadelic|Rave|Showtunes|Trailer|Lo-Fi|Tribal|"
                       "Acid Punk|Acid Jazz|Polka|Retro|Musical|Rock & Roll|"
                       "Hard Rock|Folk|Folk-Rock|National Folk|Swing|Fast Fusion|"
                       "Bebob|Latin|Revival|Celtic|Bluegrass|Avantgarde|"
                       "Gothic Rock|Progessive Rock|Psychedelic Rock|Symphonic Rock|"
                       "Slow Rock|Big Band|Chorus|Easy Listening|Acoustic|Humour|"
                       "Speech|Chanson|Opera|Chamber Music|Sonata|Symphony|"
                       "Booty Bass|Primus|Porn Groove|Satire|Slow Jam|Club|Tango|"
                       "Samba|Folklore|Ballad|Power Ballad|Rhythmic Soul|Freestyle|"
                       "Duet|Punk Rock|Drum Solo|A capella|Euro-House|Dance Hall|"
                       "Goa|Drum & Bass|Club-House|Hardcore|Terror|Indie|BritPop|"
                       "Negerunk|Polsk Punk|Beat|Christian Gangsta Rap|Heavy Metal|"
                       "Black Metal|Crossover|Contemporary Christian|"
                       "Christian Rock|Merengue|Salsa|Trash Metal|Anime|JPop|"
                       "Synthpop")
            .split(QLatin1Char('|'));
    return g;
}

// Returns the bytes that carry size up to the next multiple of the cluster, adding a whole cluster
// when size is already a multiple, so the result is never 0. With cluster 2048, size 5000 gives
// 3*2048-5000 = 1144 and size 4096 gives 2048.
uint32_t GetPaddingSize(qint64 size, const QString& filename, bool clustered) {
    // 2048 is used unless clustered padding is asked for and the file's volume reports a positive
    // block size.
    qint64 cluster = 2048;
    if (clustered) {
        const QStorageInfo info(QFileInfo(filename).absolutePath());
        if (info.isValid() && info.blockSize() > 0)
            cluster = info.blockSize();
    }
    return uint32_t((size / cluster + 1) * cluster - size);
}

TID3v2Tag::TID3v2Tag() = default;

// Returns the object to an empty version-3 tag with padding enabled, the state a freshly read file
// starts from.
void TID3v2Tag::Clear() {
    Frames.clear();
    fExists = false;
    fVersion = 3;
    fRevision = 0;
    fFlgUnsynch = fFlgCompression = fFlgExtended = fFlgExperimental = false;
    fFlgFooterPresent = fFlgUnknown = false;
    fTagSize = fDataSize = fPaddingSize = 0;
    fPlainFrameSizes = false;
    fUsePadding = true;
    fUseClusteredPadding = true;
}

// The file check comes first so a missing file gives MP3ERR_NoFile instead of an open error; open
// failures fill lastError_ through regularfile::open.
TMP3Error TID3v2Tag::ReadFromFile(const QString& name) {
    fFilename = name;
    if (!QFileInfo(name).isFile()) {
        lastError_ = name + QStringLiteral(": file not found");
        return MP3ERR_NoFile;
    }
    QFile f(name);
    if (!regularfile::open(f, name, &lastError_)) {
        return MP3ERR_FOpenR;
    }
    return ReadFromStream(f);
}

// Expects at least 10 bytes. Fills the size, flag and version fields; fTagSize includes the header
// and, for 2.4 with a footer, the footer.
TMP3Error TID3v2Tag::readHeader(const QByteArray& h) {
    if (!h.startsWith("ID3"))
        return ID3ERR_NoTag;
    const auto version = uint8_t(h[3]);
    if (version < 2 || version > 4)
        return ID3ERR_Invalid_Header;
    fTagSize = syncsafeUnmasked(h, 6) + 10;
    fExists = true;
    const auto flags = uint8_t(h[5]);
    fFlgUnsynch = flags & 0x80;
    // In 2.2 bit 0x40 means compression; in 2.3 and 2.4 it marks an extended header. Bits outside
    // the known ones set fFlgUnknown.
    if (version == 2) {
        fFlgCompression = flags & 0x40;
        fFlgUnknown = flags & 0x3F;
    } else {
        fFlgExtended = flags & 0x40;
        fFlgExperimental = flags & 0x20;
        fFlgUnknown = flags & (version == 3 ? 0x1F : 0x0F);
        if (version == 4) {
            fFlgFooterPresent = flags & 0x10;
            if (fFlgFooterPresent)
                fTagSize += 10;
        }
    }
    fVersion = version;
    fRevision = uint8_t(h[4]);
    // A compressed 2.2 tag is reported as an error after its header fields are stored, and
    // ReadFromStream reads no frames from it.
    return fFlgCompression ? ID3ERR_Compression : MP3ERR_None;
}

TMP3Error TID3v2Tag::ReadFromStream(QIODevice& s) {
    tagio::PositionalReader reader(s);
    return ReadFromStream(reader);
}

TMP3Error TID3v2Tag::ReadFromStream(tagio::PositionalReader& s) {
    // Clearing first means a failed or tagless read leaves no frames from an earlier read.
    Clear();
    QByteArray h;
    if (!s.readAt(0, 10, &h))
        return ID3ERR_NoTag;
    const TMP3Error headerResult = readHeader(h);
    if (headerResult != MP3ERR_None)
        return headerResult;
    // The body never extends past the file, whatever the header claims.
    qint64 bodyLen = qint64(fTagSize) - 10 - (fFlgFooterPresent ? 10 : 0);
    // A header that claims 1 MB in a 2048-byte file yields a body of 2038 bytes.
    bodyLen = qMin(bodyLen, s.size() - 10);
    qint64 bodyStart = 10;
    // In 2.3 the extended-header size is a plain big-endian number that excludes its own 4 bytes;
    // in 2.4 it is syncsafe and includes them, hence the -4. Either way skip is what follows the
    // size field: a 2.4 size of 6 gives skip 2, and the frames then start at offset 16.
    if (fFlgExtended) {
        QByteArray e;
        if (!s.readAt(10, 4, &e))
            return MP3ERR_SRead;
        const qint64 skip =
            fVersion == 3 ? qint64(tagio::be32(e.constData())) : qint64(syncsafe7(e, 0)) - 4;
        // An extended header that would reach past the body is treated as a read error.
        if (skip < 0 || skip > bodyLen - 4)
            return MP3ERR_SRead;
        bodyLen -= 4 + skip;
        bodyStart += 4 + skip;
    }
    // Each frame's content is read into its own array, which the frame then keeps: a cover
    // picture is read once and never copied. Padding, and a size field that claims far more
    // than the frames use, are never read into memory.
    const int idLen = fVersion == 2 ? 3 : 4;
    // A 2.2 frame header is a 3-byte ID plus a 3-byte size; later versions use a 4-byte ID, a
    // 4-byte size and 2 flag bytes.
    const int headerLen = fVersion == 2 ? 6 : 10;
    QByteArray synced;
    // Before 2.4, unsynchronisation covers the whole body, so it is read and resynchronised at
    // once; for 2.4 the body is read from the reader as needed.
    const bool inMemory = fFlgUnsynch && fVersion < 4;
    if (inMemory) {
        // Offsets are only known after resynchronising the whole body.
        QByteArray raw;
        if (!s.readAt(bodyStart, bodyLen, &raw))
            return MP3ERR_SRead;
        synced = SyncStream(raw);
        // From here on bodyLen and every offset refer to the resynchronised bytes.
        bodyLen = synced.size();
    }
    // Up to n bytes of the body from offset at (fewer at its end).
    auto bytesAt = [&](qint64 at, qint64 n, QByteArray* out) {
        // Clamping means a header read near the body's end returns fewer than headerLen bytes,
        // which the callers check; reads never pass the body.
        n = qMin(n, bodyLen - at);
        if (inMemory) {
            *out = synced.mid(at, n);
            return true;
        }
        return s.readAt(bodyStart + at, n, out);
    };
    // Frame headers by body offset, in file order: the chain test below and the frame loop
    // read the same ones, which come from the file once. Each walk goes forward, so a cursor
    // finds them.
    std::vector<std::pair<qint64, QByteArray>> heads;
    // nextHead is the cursor into heads; it is reset to 0 before each walk. recordHeads says
    // whether headers read from the body are appended.
    size_t nextHead = 0;
    bool recordHeads = true;
    auto headAt = [&](qint64 at, QByteArray* out) {
        // Entries before `at` are passed over; because each walk only moves forward, the cursor
        // never has to go back within a walk.
        while (nextHead < heads.size() && heads[nextHead].first < at)
            ++nextHead;
        if (nextHead < heads.size() && heads[nextHead].first == at) {
            *out = heads[nextHead].second;
            return true;
        }
        if (!bytesAt(at, headerLen, out))
            return false;
        // Appending keeps heads sorted only while one forward walk records, which is why recording
        // is switched off after the first 2.4 chain test.
        if (recordHeads)
            heads.emplace_back(at, *out);
        return true;
    };
    // The bytes 00 00 01 00 read as 256 when plain but as 128 when syncsafe, which is why the two
    // readings split above 127.
    auto frameSize = [&](const QByteArray& head, bool plain) -> qint64 {
        const char* h = head.constData();
        return fVersion == 2            ? tagio::be24(h + 3)
               : fVersion == 3 || plain ? tagio::be32(h + 4)
                                        : syncsafe7(head, 4);
    };
    // Whether the frames, sized one way, lead from frame to frame to the end of the body or
    // to padding (zero bytes).
    auto framesChain = [&](bool plain) {
        qint64 at = 0;
        nextHead = 0;
        QByteArray head;
        while (at < bodyLen) {
            if (!headAt(at, &head))
                return false;
            if (!IsValidFrameId(head.left(idLen), fVersion))
                return head.count('\0') == head.size();
            if (head.size() < headerLen)
                return false;
            const qint64 size = frameSize(head, plain);
            // A size that would carry the frame past the body breaks the chain.
            if (size > bodyLen - at - headerLen)
                return false;
            at += headerLen + size;
        }
        // Landing exactly on the body's end counts as a complete chain.
        return true;
    };
    // Some encoders write 2.4 frame sizes as plain numbers; they differ from the syncsafe
    // reading once a frame exceeds 127 bytes. Only the reading that chains is trusted.
    if (fVersion == 4) {
        // Syncsafe sizes are preferred: plain sizes are used only when syncsafe fails to chain and
        // plain chains. If both fail, syncsafe stays. The cache then holds only the syncsafe
        // walk's offsets.
        fPlainFrameSizes = !framesChain(false);
        recordHeads = false;
        fPlainFrameSizes = fPlainFrameSizes && framesChain(true);
    }
    // The frame loop reuses cached headers at the same offsets; with plain sizes the offsets
    // mostly differ and those headers are read again.
    nextHead = 0;
    qint64 pos = 0;
    // Padding stays off unless the loop finds it, so a tag whose frames fill the body exactly is
    // written back without padding.
    fUsePadding = false;
    while (pos < bodyLen) {
        QByteArray head;
        if (!headAt(pos, &head))
            return MP3ERR_SRead;
        const QByteArray id = head.left(idLen);
        // The first invalid ID ends the frames; everything from there to the body's end is counted
        // as padding.
        if (!IsValidFrameId(id, fVersion)) {
            fPaddingSize = uint32_t(bodyLen - pos);
            fUsePadding = true;
            break;
        }
        auto frame = std::make_unique<TID3v2Frame>(id, TID3v2FrameVersions(fVersion));
        const qint64 size =
            head.size() < headerLen ? -1 : frame->ReadHeader(head.mid(idLen), fPlainFrameSizes);
        QByteArray content;
        // The read stops at the first bad frame with MP3ERR_SRead; frames already parsed stay in
        // Frames.
        if (size < 0 || size > bodyLen - pos - headerLen) {
            lastError_ = fFilename + QStringLiteral(": frame runs past the end of the tag");
            return MP3ERR_SRead;
        }
        if (!bytesAt(pos + headerLen, size, &content))
            return MP3ERR_SRead;
        if (!frame->AdoptContent(std::move(content))) {
            lastError_ = fFilename + QStringLiteral(": frame runs past the end of the tag");
            return MP3ERR_SRead;
        }
        pos += headerLen + size;
        // Each read frame takes the tag's text-encoding settings.
        frame->fAlwaysWriteUnicode = fAlwaysWriteUnicode;
        frame->fAutoCorrectCodepage = fAutoCorrectCodepage;
        frame->fCharCode = fCharCode;
        Frames.push_back(std::move(frame));
    }
    return MP3ERR_None;
}

// The four size bytes are left zero for WriteToFile to fill. Only the unsynchronisation flag is
// written. Before 2.4 the whole frame data is unsynchronised as one block; in 2.4 each frame
// writes its own unsynchronised form.
QByteArray TID3v2Tag::renderTag() {
    QByteArray tag("ID3");
    tag.append(char(fVersion)).append(char(fRevision)).append(char(fFlgUnsynch ? 0x80 : 0));
    tag.append(QByteArray(4, '\0'));
    if (!fFlgUnsynch) {
        for (auto& f : Frames)
            f->WriteToStream(tag);
    } else if (fVersion < 4) {
        QByteArray frames, unsynced;
        for (auto& f : Frames)
            f->WriteToStream(frames);
        UnSyncStream(frames, &unsynced);
        tag.append(unsynced);
    } else {
        for (auto& f : Frames)
            f->WriteUnsyncedToStream(tag);
    }
    return tag;
}

TMP3Error TID3v2Tag::WriteToFile(const QString& name) {
    fFilename = name;
    lastError_.clear();
    const QFileInfo info(name);
    if (!info.isFile()) {
        lastError_ = name + QStringLiteral(": file not found");
        return MP3ERR_NoFile;
    }
    QFile in(name);
    // Whether the file may be replaced is the safe write path's to say, in words.
    if (!regularfile::open(in, name)) {
        // The open error is reported as MP3ERR_FOpenRW with this message.
        lastError_ = name + QStringLiteral(": cannot be opened for reading");
        return MP3ERR_FOpenRW;
    }
    // A tag with no frames gets a title of one space, so the written tag holds at least one frame.
    if (Frames.empty())
        SetTitle(QStringLiteral(" "));
    QByteArray tag = renderTag();
    const qint64 dataSize = tag.size();
    const qint64 fileSize = in.size();
    // Measured from the file on disk, not from fTagSize, since the file may have changed since it
    // was read.
    const qint64 oldSize = existingTagSize(in);

    // In-place path: taken only with padding on, an old tag more than 30 bytes larger than the new
    // data, and an old tag that fits inside the file. The size field then claims the old size and
    // the gap is zero-filled so the audio keeps its offset: an old tag of 4096 and new data of
    // 3000 give a size field of 4086 and 1096 zero bytes.
    if (fUsePadding && oldSize > dataSize + 30 && oldSize <= fileSize) {
        // The new tag fits into the old one's space: only the tag region is touched.
        putSyncsafe(tag, 6, uint32_t(oldSize - 10));
        tag.append(QByteArray(oldSize - dataSize, '\0'));
        // The read handle is closed before the file is changed by name.
        in.close();
        if (!tagio::replaceRange(name, 0, tag, &lastError_))
            return MP3ERR_SWrite;
        fTagSize = uint32_t(oldSize);
        fDataSize = uint32_t(dataSize);
        fPaddingSize = uint32_t(oldSize - dataSize);
        return MP3ERR_None;
    }

    // Clamping means a header claiming more than the file leaves no audio to copy.
    const qint64 audioStart = qMin(oldSize, fileSize);
    const qint64 audio = fileSize - audioStart;
    // Room for a 128-byte ID3v1 tag is counted unless the file already ends with one, which is
    // then part of the copied audio. With 1,000,000 audio bytes, 3000 tag bytes and no v1 tag,
    // 1,003,128 rounds up to 490*2048 = 1,003,520, giving 392 bytes of padding.
    qint64 allowance = 128;
    if (fileSize >= 128 && in.seek(fileSize - 128) && in.read(3) == "TAG")
        allowance = 0;
    const qint64 padding =
        fUsePadding ? GetPaddingSize(audio + dataSize + allowance, name, fUseClusteredPadding) : 0;
    // The size field holds 28 bits, so no larger tag can be encoded.
    if (dataSize + padding - 10 > 0x0FFFFFFF) {
        lastError_ = name + QStringLiteral(": tag too large");
        return MP3ERR_SWrite;
    }
    putSyncsafe(tag, 6, uint32_t(dataSize + padding - 10));
    bool copyFailed = false;
    // The new file is written as tag, zero padding, then the audio copied from the old file.
    // copyFailed separates a failure to read or copy the audio (ID3ERR_Cache) from a failure to
    // write (MP3ERR_SWrite).
    const bool ok = tagio::replaceFile(
        name,
        [&](QIODevice& out) {
            if (out.write(tag) != tag.size() || out.write(QByteArray(padding, '\0')) != padding)
                return false;
            if (!in.seek(audioStart) || !tagio::copyBytes(in, out, audio)) {
                copyFailed = true;
                return false;
            }
            return true;
        },
        &lastError_);
    if (!ok)
        return copyFailed ? ID3ERR_Cache : MP3ERR_SWrite;
    // The stored sizes now describe the tag just written.
    fTagSize = uint32_t(dataSize + padding);
    fDataSize = uint32_t(dataSize);
    fPaddingSize = uint32_t(padding);
    return MP3ERR_None;
}

TMP3Error TID3v2Tag::RemoveFromFile(const QString& name) {
    fFilename = name;
    if (!QFileInfo(name).isFile())
        return MP3ERR_NoFile;
    QFile in(name);
    if (!regularfile::open(in, name))
        return MP3ERR_FOpenR;
    // Clamping means a header claiming more than the file removes the whole file's content. Frames
    // are left untouched.
    const qint64 oldSize = qMin(existingTagSize(in), in.size());
    // lastError_ is not set on this path.
    if (oldSize == 0)
        return ID3ERR_NoTag;
    bool copyFailed = false;
    const bool ok = tagio::replaceFile(
        name,
        [&](QIODevice& out) {
            copyFailed = !in.seek(oldSize) || !tagio::copyBytes(in, out, in.size() - oldSize);
            return !copyFailed;
        },
        &lastError_);
    if (!ok)
        return copyFailed ? ID3ERR_Cache : MP3ERR_SWrite;
    return MP3ERR_None;
}

// ---- frames ------------------------------------------------------------------------

TID3v2Frame* TID3v2Tag::findFrame(TFrameIDs id) const {
    // An empty ID string means this version has no such frame; otherwise the first match in Frames
    // is returned.
    const QByteArray s = FrameIdString(id, fVersion);
    if (s.isEmpty())
        return nullptr;
    for (const auto& f : Frames)
        if (f->IDString() == s)
            return f.get();
    return nullptr;
}

// A negative or out-of-range index appends. The returned pointer is owned by Frames and stays
// valid until the frame is deleted or Frames is cleared.
TID3v2Frame* TID3v2Tag::newFrame(TFrameIDs id, int index) {
    const QByteArray s = FrameIdString(id, fVersion);
    if (s.isEmpty())
        return nullptr;
    auto f = std::make_unique<TID3v2Frame>(s, TID3v2FrameVersions(fVersion));
    TID3v2Frame* raw = f.get();
    if (index < 0 || index >= int(Frames.size()))
        Frames.push_back(std::move(f));
    else
        Frames.insert(Frames.begin() + index, std::move(f));
    return raw;
}

TID3v2Frame* TID3v2Tag::AddFrame(TFrameIDs id) {
    return newFrame(id, -1);
}

TID3v2Frame* TID3v2Tag::InsertFrame(int index, TFrameIDs id) {
    return newFrame(id, index);
}

// A pointer not in Frames is ignored; a deleted frame is freed, so the caller's pointer must not
// be used afterwards.
void TID3v2Tag::DeleteFrame(TID3v2Frame* frame) {
    for (auto it = Frames.begin(); it != Frames.end(); ++it)
        if (it->get() == frame) {
            Frames.erase(it);
            return;
        }
}

int TID3v2Tag::IndexOfFrame(const TID3v2Frame* frame) const {
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i].get() == frame)
            return int(i);
    return -1;
}

QString TID3v2Tag::GetText(TFrameIDs id) const {
    const TID3v2Frame* f = findFrame(id);
    return f ? f->GetText() : QString();
}

// Only IDs of at least three characters beginning with 'T' are handled. Only the first matching
// frame is changed or deleted; a new frame takes the tag's encoding settings.
void TID3v2Tag::SetText(TFrameIDs id, const QString& text) {
    const QByteArray s = FrameIdString(id, fVersion);
    if (s.size() < 3 || !s.startsWith('T'))
        return;
    TID3v2Frame* f = findFrame(id);
    if (text.isEmpty()) {
        if (f)
            DeleteFrame(f);
        return;
    }
    if (!f) {
        f = AddFrame(id);
        f->fAlwaysWriteUnicode = fAlwaysWriteUnicode;
        f->fAutoCorrectCodepage = fAutoCorrectCodepage;
        f->fCharCode = fCharCode;
    }
    f->SetText(text);
}

// A whole number from 1 to 9999 is zero-padded to four digits, so " 42 " becomes "0042"; 0 or a
// number outside that range deletes the year frame.
void TID3v2Tag::SetYear(const QString& year) {
    const QString t = year.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) {
        // A full date ("2004-05-06") or a year with words is the user's, kept as written.
        SetText(IDv2_YEAR, t);
        return;
    }
    SetText(IDv2_YEAR, v < 1 || v > 9999 ? QString() : t.rightJustified(4, QLatin1Char('0')));
}

// Only the first '(' and the first ')' count. "(17)Rock" yields "Rock", element 17 of Genres();
// text without such a reference, or with an unknown number, comes back as stored.
QString TID3v2Tag::GetGenre() const {
    const QString text = GetText(IDv2_GENRE);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (close < 0 || open >= close)
        return text;
    bool ok = false;
    const int n = text.mid(open + 1, close - open - 1).toInt(&ok);
    if (ok && n >= 0 && n < Genres().size())
        return Genres().at(n);
    return text;
}

// A case-insensitive match is written as the code in parentheses followed by the genre as given,
// so "rock" becomes "(17)rock"; unknown names are written verbatim and an empty genre deletes the
// frame.
void TID3v2Tag::SetGenre(const QString& genre) {
    qsizetype found = -1;
    for (qsizetype k = 0; k < Genres().size() && found < 0; ++k)
        if (Genres().at(k).compare(genre, Qt::CaseInsensitive) == 0)
            found = k;
    if (found >= 0 && !genre.isEmpty())
        SetText(IDv2_GENRE, QStringLiteral("(%1)").arg(found) + genre);
    else
        SetText(IDv2_GENRE, genre);
}

// "*" as description matches any description; the language follows languageMatches.
TID3v2Frame* TID3v2Tag::findDescribed(TFrameIDs id, const QString& language,
                                      const QString& description) const {
    const QByteArray s = FrameIdString(id, fVersion);
    if (s.isEmpty())
        return nullptr;
    for (const auto& f : Frames) {
        if (f->IDString() != s)
            continue;
        QString lang, desc, text;
        f->GetCommentsLyrics(&lang, &desc, &text);
        if (languageMatches(language, lang) &&
            (description == QLatin1String("*") || description == desc))
            return f.get();
    }
    return nullptr;
}

void TID3v2Tag::SetDescribedTextFrame(TFrameIDs id, const QString& language,
                                      const QString& description, const QString& text) {
    // A language that is neither "*" nor three characters long is replaced by "eng" for both the
    // search and the new frame.
    QString lang = language;
    if (lang != QLatin1String("*") && lang.size() != 3)
        lang = QStringLiteral("eng");
    TID3v2Frame* f = findDescribed(id, lang, description);
    // An empty text deletes the first matching frame; an empty text with no match changes nothing.
    if (f && text.isEmpty()) {
        DeleteFrame(f);
        return;
    }
    if (!f) {
        if (text.isEmpty())
            return;
        f = AddFrame(id);
        if (!f)
            return;
        f->fAlwaysWriteUnicode = fAlwaysWriteUnicode;
        f->fAutoCorrectCodepage = fAutoCorrectCodepage;
        f->fCharCode = fCharCode;
    }
    f->SetCommentsLyrics(lang, description, text);
}

QString TID3v2Tag::GetDescribedTextFrame(TFrameIDs id, const QString& language,
                                         const QString& description) const {
    const TID3v2Frame* f = findDescribed(id, language, description);
    if (!f)
        return {};
    QString lang, desc, text;
    f->GetCommentsLyrics(&lang, &desc, &text);
    return text;
}

// The standard comment is the first comment frame with an empty description in any language.
QString TID3v2Tag::GetStandardComment() const {
    return GetDescribedTextFrame(IDv2_COMMENT, QStringLiteral("*"), QString());
}
void TID3v2Tag::SetStandardComment(const QString& text) {
    SetDescribedTextFrame(IDv2_COMMENT, QStringLiteral("*"), QString(), text);
}
QString TID3v2Tag::GetExtendedComment(const QString& language, const QString& description) const {
    return GetDescribedTextFrame(IDv2_COMMENT, language, description);
}
void TID3v2Tag::SetExtendedComment(const QString& language, const QString& description,
                                   const QString& text) {
    SetDescribedTextFrame(IDv2_COMMENT, language, description, text);
}
QString TID3v2Tag::GetStandardLyrics() const {
    return GetDescribedTextFrame(IDv2_LYRICS, QStringLiteral("*"), QString());
}
void TID3v2Tag::SetStandardLyrics(const QString& text) {
    SetDescribedTextFrame(IDv2_LYRICS, QStringLiteral("*"), QString(), text);
}
QString TID3v2Tag::GetLyrics(const QString& language, const QString& description) const {
    return GetDescribedTextFrame(IDv2_LYRICS, language, description);
}
void TID3v2Tag::SetLyrics(const QString& language, const QString& description,
                          const QString& text) {
    SetDescribedTextFrame(IDv2_LYRICS, language, description, text);
}

// Returns the value of the first user text frame whose description matches exactly; an empty
// string when none does.
QString TID3v2Tag::GetUserText(const QString& description) const {
    for (TID3v2Frame* f : GetAllUserTextFrames()) {
        QString d, v;
        if (f->GetUserText(&d, &v) && d == description)
            return v;
    }
    return {};
}

// Only the first frame with that description is updated or deleted; a new frame is added only for
// a non-empty value.
void TID3v2Tag::SetUserText(const QString& description, const QString& value) {
    for (TID3v2Frame* f : GetAllUserTextFrames()) {
        QString d, v;
        if (f->GetUserText(&d, &v) && d == description) {
            if (value.isEmpty())
                DeleteFrame(f);
            else
                f->SetUserText(description, value);
            return;
        }
    }
    if (!value.isEmpty())
        if (TID3v2Frame* f = AddFrame(IDv2_USERDEFINEDTEXT))
            f->SetUserText(description, value);
}

QString TID3v2Tag::GetURL(TFrameIDs id) const {
    const TID3v2Frame* f = findFrame(id);
    return f ? f->GetURL() : QString();
}

// Only IDs beginning with 'W' are handled; an empty URL deletes the first matching frame.
void TID3v2Tag::SetURL(TFrameIDs id, const QString& url) {
    const QByteArray s = FrameIdString(id, fVersion);
    if (!s.startsWith('W'))
        return;
    TID3v2Frame* f = findFrame(id);
    if (url.isEmpty()) {
        if (f)
            DeleteFrame(f);
        return;
    }
    if (!f)
        f = AddFrame(id);
    f->SetURL(url);
}

QString TID3v2Tag::GetUserDefinedURL(const QString& description) const {
    for (TID3v2Frame* f : GetAllUserDefinedURLFrames()) {
        QString d, u;
        if (f->GetUserdefinedURL(&d, &u) && d == description)
            return u;
    }
    return {};
}

void TID3v2Tag::SetUserDefinedURL(const QString& description, const QString& url) {
    for (TID3v2Frame* f : GetAllUserDefinedURLFrames()) {
        QString d, u;
        if (f->GetUserdefinedURL(&d, &u) && d == description) {
            if (url.isEmpty())
                DeleteFrame(f);
            else
                f->SetUserdefinedURL(description, url);
            return;
        }
    }
    if (!url.isEmpty())
        if (TID3v2Frame* f = AddFrame(IDv2_USERDEFINEDURL))
            f->SetUserdefinedURL(description, url);
}

// "*" takes the first picture frame that can be read. The picture bytes are appended, so anything
// already in *picture stays in front; mime and type are overwritten.
bool TID3v2Tag::GetPicture(const QString& description, QString* mime, uint8_t* type,
                           QByteArray* picture) const {
    for (TID3v2Frame* f : GetAllPictureFrames()) {
        QString m, d;
        uint8_t t = 0;
        QByteArray p;
        if (f->GetPicture(&m, &t, &d, &p) &&
            (description == QLatin1String("*") || d == description)) {
            *mime = m;
            *type = t;
            picture->append(p);
            return true;
        }
    }
    return false;
}

// The first picture frame with the same description is replaced, or deleted when picture is empty;
// otherwise a new frame is added for a non-empty picture.
void TID3v2Tag::SetPicture(const QString& mime, uint8_t type, const QString& description,
                           const QByteArray& picture) {
    for (TID3v2Frame* f : GetAllPictureFrames()) {
        QString m, d;
        uint8_t t = 0;
        QByteArray p;
        f->GetPicture(&m, &t, &d, &p);
        if (d == description) {
            if (picture.isEmpty())
                DeleteFrame(f);
            else
                f->SetPicture(mime, type, description, picture);
            return;
        }
    }
    if (!picture.isEmpty())
        if (TID3v2Frame* f = AddFrame(IDv2_PICTURE))
            f->SetPicture(mime, type, description, picture);
}

// Returns the data of the first private frame whose owner matches exactly; an empty array when
// none does.
QByteArray TID3v2Tag::GetPrivateFrame(const QString& owner) const {
    for (TID3v2Frame* f : GetAllPrivateFrames()) {
        QString o;
        QByteArray d;
        if (f->GetPrivateFrame(&o, &d) && o == owner)
            return d;
    }
    return {};
}

void TID3v2Tag::SetPrivateFrame(const QString& owner, const QByteArray& data) {
    for (TID3v2Frame* f : GetAllPrivateFrames()) {
        QString o;
        QByteArray d;
        if (f->GetPrivateFrame(&o, &d) && o == owner) {
            if (data.isEmpty())
                DeleteFrame(f);
            else
                f->SetPrivateFrame(owner, data);
            return;
        }
    }
    if (!data.isEmpty())
        if (TID3v2Frame* f = AddFrame(IDv2_PRIVATE))
            f->SetPrivateFrame(owner, data);
}

// "*" takes the first readable popularimeter frame; 0 when none matches.
uint8_t TID3v2Tag::GetRating(const QString& email) const {
    for (TID3v2Frame* f : GetAllPopularimeterFrames()) {
        QString e;
        uint8_t r = 0;
        uint32_t c = 0;
        if (f->GetRating(&e, &r, &c) && (email == QLatin1String("*") || e == email))
            return r;
    }
    return 0;
}

uint32_t TID3v2Tag::GetPersonalPlayCounter(const QString& email) const {
    for (TID3v2Frame* f : GetAllPopularimeterFrames()) {
        QString e;
        uint8_t r = 0;
        uint32_t c = 0;
        if (f->GetRating(&e, &r, &c) && (email == QLatin1String("*") || e == email))
            return c;
    }
    return 0;
}

// A negative rating or counter keeps the value already stored.
void TID3v2Tag::SetRatingAndCounter(const QString& email, int rating, int64_t counter) {
    // The email must match exactly; "*" has no special meaning here.
    TID3v2Frame* found = nullptr;
    QString e;
    uint8_t r = 0;
    uint32_t c = 0;
    for (TID3v2Frame* f : GetAllPopularimeterFrames())
        if (f->GetRating(&e, &r, &c) && e == email) {
            found = f;
            break;
        }
    if (!found) {
        found = AddFrame(IDv2_RATING);
        if (!found)
            return;
        // r and c are reset because the search may have left values from a non-matching frame; a
        // new frame with a negative argument therefore stores 0.
        r = 0;
        c = 0;
    }
    // A rating above 255 is clamped, so 300 is stored as 255.
    found->SetRating(email, rating < 0 ? r : uint8_t(qMin(rating, 255)),
                     counter < 0 ? c : uint32_t(counter));
}

// Selects by the type each frame reports, keeping the order of Frames.
QList<TID3v2Frame*> TID3v2Tag::framesOfType(TID3v2FrameTypes type) const {
    QList<TID3v2Frame*> list;
    for (const auto& f : Frames)
        if (f->GetFrameType() == type)
            list.append(f.get());
    return list;
}

QList<TID3v2Frame*> TID3v2Tag::GetAllFrames() const {
    QList<TID3v2Frame*> list;
    for (const auto& f : Frames)
        list.append(f.get());
    return list;
}
QList<TID3v2Frame*> TID3v2Tag::GetAllTextFrames() const {
    return framesOfType(FT_TextFrame);
}
QList<TID3v2Frame*> TID3v2Tag::GetAllUserTextFrames() const {
    return framesOfType(FT_UserTextFrame);
}
QList<TID3v2Frame*> TID3v2Tag::GetAllCommentFrames() const {
    return framesOfType(FT_CommentFrame);
}
QList<TID3v2Frame*> TID3v2Tag::GetAllLyricFrames() const {
    return framesOfType(FT_LyricFrame);
}
QList<TID3v2Frame*> TID3v2Tag::GetAllUserDefinedURLFrames() const {
    return framesOfType(FT_UserDefinedURLFrame);
}
QList<TID3v2Frame*> TID3v2Tag::GetAllPopularimeterFrames() const {
    return framesOfType(FT_PopularimeterFrame);
}
QList<TID3v2Frame*> TID3v2Tag::GetAllURLFrames() const {
    return framesOfType(FT_URLFrame);
}
// Private and picture frames are selected by their ID string instead of by frame type.
QList<TID3v2Frame*> TID3v2Tag::GetAllPrivateFrames() const {
    QList<TID3v2Frame*> list;
    const QByteArray s = FrameIdString(IDv2_PRIVATE, fVersion);
    for (const auto& f : Frames)
        if (f->IDString() == s)
            list.append(f.get());
    return list;
}
QList<TID3v2Frame*> TID3v2Tag::GetAllPictureFrames() const {
    QList<TID3v2Frame*> list;
    const QByteArray s = FrameIdString(IDv2_PICTURE, fVersion);
    for (const auto& f : Frames)
        if (f->IDString() == s)
            list.append(f.get());
    return list;
}
