/*
 * Maps frame IDs between ID3v2.2, 2.3 and 2.4, and reads and writes single frames. A frame keeps
 * its header bytes in fHeader, where flags and size are edited in place, and its content in data_.
 * When the frame is parsable, the group byte and data-length indicator are split off from data_.
 * ReadFromStream fills header and content from a tag buffer, and the Get methods decode content on
 * demand. The Set methods rebuild content through contentSet, which also clears stale flags and
 * rewrites the size. WriteToStream and WriteUnsyncedToStream append header and content to an
 * output buffer.
 */
#include "tags/Id3v2Frames.h"

#include "tags/TagIo.h"

namespace {

// One row per TFrameIDs value: the ID in each version's column, a dash string where that version
// has no such frame, and a readable name.
struct FrameIdRow {
    const char* v2;
    const char* v3;
    const char* v4;
    const char* description;
};

// Index order equals TFrameIDs.
const FrameIdRow kFrameIds[IDv2_COUNT] = {
    {"XXX", "XXXX", "XXXX", "Unknown/experimental Frame"},
    {"XMP", "XMP3", "XMP3", "MpegTagFile experimental Frame"},
    {"TP1", "TPE1", "TPE1", "Lead performer(s)/Soloist(s)"},
    {"TT2", "TIT2", "TIT2", "Title/Songname/Content description"},
    {"TAL", "TALB", "TALB", "Album/Movie/Show title"},
    {"TYE", "TYER", "TDRC", "Year"},
    {"TCO", "TCON", "TCON", "Content type"},
    {"TRK", "TRCK", "TRCK", "Track number/Position in set"},
    {"TCM", "TCOM", "TCOM", "Composer"},
    {"TOA", "TOPE", "TOPE", "Original artist(s)/performer(s)"},
    {"TCR", "TCOP", "TCOP", "Copyright message"},
    {"TEN", "TENC", "TENC", "Encoded by"},
    {"TLA", "TLAN", "TLAN", "Language(s)"},
    {"TSS", "TSSE", "TSSE", "Software/Hardware and settings used for encoding"},
    {"TMT", "TMED", "TMED", "Media type"},
    {"TLE", "TLEN", "TLEN", "Length"},
    {"TPB", "TPUB", "TPUB", "Publisher"},
    {"TOF", "TOFN", "TOFN", "Original filename"},
    {"TOL", "TOLY", "TOLY", "Original lyricist(s)/text writer(s)"},
    {"TOR", "TORY", "TDOR", "Original release year"},
    {"TOT", "TOAL", "TOAL", "Original album/movie/show title"},
    {"TBP", "TBPM", "TBPM", "BPM (beats per minute)"},
    {"TDY", "TDLY", "TDLY", "Playlist delay"},
    {"TFT", "TFLT", "TFLT", "File type"},
    {"TKE", "TKEY", "TKEY", "Initial key"},
    {"TP2", "TPE2", "TPE2", "Band/orchestra/accompaniment"},
    {"TP3", "TPE3", "TPE3", "Conductor/performer refinement"},
    {"TP4", "TPE4", "TPE4", "Interpreted, remixed, or otherwise modified by"},
    {"TPA", "TPOS", "TPOS", "Part of a set"},
    {"TRC", "TSRC", "TSRC", "ISRC (international standard recording code)"},
    {"TT1", "TIT1", "TIT1", "Content group description"},
    {"TT3", "TIT3", "TIT3", "Subtitle/Description refinement"},
    {"TXT", "TEXT", "TEXT", "Lyricist/Text writer"},
    {"---", "TOWN", "TOWN", "File owner/licensee"},
    {"---", "TRSN", "TRSN", "Internet radio station name"},
    {"---", "TRSO", "TRSO", "Internet radio station owner"},
    {"---", "----", "TDEN", "Encoding time"},
    {"---", "----", "TDRC", "Recording time"},
    {"---", "----", "TDRL", "Release time"},
    {"---", "----", "TDTG", "Tagging time"},
    {"---", "----", "TMCL", "Musician credits list"},
    {"---", "----", "TMOO", "Mood"},
    {"---", "----", "TPRO", "Produced notice"},
    {"---", "----", "TSOA", "Album sort order"},
    {"---", "----", "TSOP", "Performer sort order"},
    {"---", "----", "TSOT", "Title sort order"},
    {"---", "----", "TSST", "Set subtitle"},
    {"TXX", "TXXX", "TXXX", "User defined text information frame"},
    {"WAF", "WOAF", "WOAF", "Official audio file webpage"},
    {"WAR", "WOAR", "WOAR", "Official artist/performer webpage"},
    {"WAS", "WOAS", "WOAS", "Official audio source webpage"},
    {"WCM", "WCOM", "WCOM", "Commercial information"},
    {"WCP", "WCOP", "WCOP", "Copyright/Legal information"},
    {"WPB", "WPUB", "WPUB", "Publishers official webpage"},
    {"---", "WORS", "WORS", "Official internet radio station homepage"},
    {"---", "WPAY", "WPAY", "Payment"},
    {"PIC", "APIC", "APIC", "Attached picture"},
    {"ULT", "USLT", "USLT", "Unsychronized lyric/text transcription"},
    {"COM", "COMM", "COMM", "Comments"},
    {"POP", "POPM", "POPM", "Popularimeter"},
    {"WXX", "WXXX", "WXXX", "User defined URL link frame"},
    {"BUF", "RBUF", "RBUF", "Recommended buffer size"},
    {"CNT", "PCNT", "PCNT", "Play counter"},
    {"CRA", "AENC", "AENC", "Audio encryption"},
    {"ETC", "ETCO", "ETCO", "Event timing codes"},
    {"EQU", "EQUA", "EQU2", "Equalization"},
    {"GEO", "GEOB", "GEOB", "General encapsulated object"},
    {"LNK", "LINK", "LINK", "Linked information"},
    {"MCI", "MCDI", "MCDI", "Music CD identifier"},
    {"MLL", "MLLT", "MLLT", "MPEG location lookup table"},
    {"REV", "RVRB", "RVRB", "Reverb"},
    {"RVA", "RVAD", "RVA2", "Relative volume adjustment"},
    {"SLT", "SYLT", "SYLT", "Synchronized lyric/text"},
    {"STC", "SYTC", "SYTC", "Synchronized tempo codes"},
    {"UFI", "UFID", "UFID", "Unique file identifier"},
    {"---", "COMR", "COMR", "Commercial frame"},
    {"---", "ENCR", "ENCR", "Encryption method registration"},
    {"---", "GRID", "GRID", "Group identification registration"},
    {"---", "OWNE", "OWNE", "Ownership frame"},
    {"PRV", "PRIV", "PRIV", "Private frame"},
    {"---", "POSS", "POSS", "Position synchronisation frame"},
    {"---", "USER", "USER", "Terms of use"},
    {"---", "----", "ASPI", "Audio seek point index"},
    {"---", "----", "SEEK", "Seek frame"},
    {"---", "----", "SIGN", "Signature frame"},
    {"IPL", "IPLS", "TIPL", "Involved people list"},
    {"CRM", "----", "----", "Encrypted meta frame"},
    {"TRD", "TRDA", "----", "Recording dates"},
    {"TDA", "TDAT", "----", "Date"},
    {"TIM", "TIME", "----", "Time"},
    {"TSI", "TSIZ", "----", "Size"},
};

// Any version other than 2 or 3 takes the 2.4 column.
const char* rowId(const FrameIdRow& r, int version) {
    return version == 2 ? r.v2 : version == 3 ? r.v3 : r.v4;
}

// Where each flag lives: byte 8 or 9 of the header and its mask per version (0 = none).
struct FlagPlace {
    // byte is the index into fHeader holding the flag. The masks select its bits for 2.3 and 2.4;
    // a zero mask makes the flag always read false and makes SetFlag change nothing.
    int byte;
    uint8_t mask3;
    uint8_t mask4;
};

// Indexed by TFrameFlags, so its rows must follow that enum's order; 2.2 frames have no flag bytes
// and never look it up.
const FlagPlace kFlags[] = {
    {8, 0x80, 0x40}, // FF_TagAlter
    {8, 0x40, 0x20}, // FF_FileAlter
    {8, 0x20, 0x10}, // FF_ReadOnly
    {8, 0x1F, 0x8F}, // FF_UnknownStatus
    {9, 0x80, 0x08}, // FF_Compression
    {9, 0x40, 0x04}, // FF_Encryption
    {9, 0x20, 0x40}, // FF_GroupID
    {9, 0x00, 0x02}, // FF_Unsync
    {9, 0x00, 0x01}, // FF_DataLength
    {9, 0x1F, 0xB0}, // FF_UnknownFormat
};

// Leading and trailing characters up to and including the space go, zeros included.
QString trimControl(const QString& s) {
    // Code units up to 0x20 include NUL, so terminator bytes left inside a decoded range are
    // dropped too; an all-blank string becomes empty.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

QString utf16(const char* p, qsizetype chars, bool bigEndian) {
    QString s(chars, Qt::Uninitialized);
    auto u = reinterpret_cast<const unsigned char*>(p);
    for (qsizetype i = 0; i < chars; ++i) {
        // The byte order picks which byte of each pair is the high one: bytes 41 00 read
        // little-endian give U+0041.
        const unsigned hi = u[2 * i + (bigEndian ? 0 : 1)], lo = u[2 * i + (bigEndian ? 1 : 0)];
        s[i] = QChar(char16_t((hi << 8) | lo));
    }
    return s;
}

// Spreads the low 28 bits over four bytes of seven bits each, so no byte has its top bit set: 257
// becomes 00 00 02 01.
QByteArray syncsafe(uint32_t v) {
    QByteArray b;
    b.append(char((v >> 21) & 0x7F))
        .append(char((v >> 14) & 0x7F))
        .append(char((v >> 7) & 0x7F))
        .append(char(v & 0x7F));
    return b;
}

// Reverses syncsafe and ignores each byte's top bit: 00 00 02 01 gives (2 << 7) | 1 = 257.
uint32_t fromSyncsafe(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0] & 0x7F) << 21) | (uint32_t(u[1] & 0x7F) << 14) |
           (uint32_t(u[2] & 0x7F) << 7) | (u[3] & 0x7F);
}

// One zero byte ends a Latin-1 string; two end a UTF-16 one.
QByteArray terminator(bool unicode) {
    return unicode ? QByteArray(2, '\0') : QByteArray(1, '\0');
}

// Comment and lyric frames store exactly three language bytes, so any other length falls back to
// eng.
QString fixedLanguage(const QString& language) {
    return language.size() == 3 ? language : QStringLiteral("eng");
}

} // namespace

QByteArray FrameIdString(TFrameIDs id, int version) {
    if (id < 0 || id >= IDv2_COUNT)
        return {};
    // Rows whose entry starts with a dash have no ID in that version, so the caller gets an empty
    // array.
    const QByteArray s(rowId(kFrameIds[id], version));
    return s.startsWith('-') ? QByteArray() : s;
}

TFrameIDs FrameIdFromString(const QByteArray& id, int version) {
    // Linear search in table order. When a code sits in two rows of a column, the first row's
    // value is returned; no match gives IDv2_UNKNOWN.
    for (int i = 0; i < IDv2_COUNT; ++i)
        if (id == rowId(kFrameIds[i], version))
            return TFrameIDs(i);
    return IDv2_UNKNOWN;
}

QString FrameIdDescription(TFrameIDs id) {
    if (id < 0 || id >= IDv2_COUNT)
        return {};
    return QString::fromLatin1(kFrameIds[id].description);
}

bool IsValidFrameId(const QByteArray& id, int version) {
    // Checks only length and characters, not whether the table knows the ID: 2.2 needs three
    // characters and other versions four, each a digit or an uppercase ASCII letter.
    if (id.size() != (version == 2 ? 3 : 4))
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

bool UnSyncStream(const QByteArray& in, QByteArray* out) {
    out->clear();
    // Reserves room for about one inserted zero per 64 bytes plus one; append grows the array if
    // more are needed.
    out->reserve(in.size() + in.size() / 64 + 1);
    bool inserted = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto c = uint8_t(in[i]);
        out->append(char(c));
        if (c != 0xFF)
            continue;
        // A zero goes after 0xFF when the next byte is zero or 0xE0 or above, or when 0xFF is the
        // last byte: FF E0 becomes FF 00 E0, while FF 41 stays as it is. The return value tells
        // whether any zero was inserted.
        if (i + 1 == in.size() || uint8_t(in[i + 1]) == 0 || uint8_t(in[i + 1]) >= 0xE0) {
            out->append('\0');
            inserted = true;
        }
    }
    return inserted;
}

QByteArray SyncStream(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        // Skips the zero after each 0xFF, undoing UnSyncStream: FF 00 E0 becomes FF E0. The
        // skipped zero is not examined again, so FF 00 00 keeps one zero.
        if (uint8_t(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == 0)
            ++i;
    }
    return out;
}

TTextEncoding ByteToTextEncoding(uint8_t b) {
    // Bytes 0 to 3 are cast straight to the enum, so its order must match the stored encoding
    // codes; any other byte reads as TE_Ansi.
    return b <= 3 ? TTextEncoding(b) : TE_Ansi;
}

// ---- TID3v2Frame -----------------------------------------------------------------

TID3v2Frame::TID3v2Frame(const QByteArray& id, TID3v2FrameVersions version) : fVersion(version) {
    // An ID that fails IsValidFrameId is replaced by X characters of the version's length. The
    // rest of the header is zero, so flags start cleared and the size reads zero until
    // UpdateHeader runs.
    fIDString = IsValidFrameId(id, version) ? id : QByteArray(version == FV_2 ? "XXX" : "XXXX");
    fHeader = fIDString + QByteArray(headerSize() - fIDString.size(), '\0');
}

bool TID3v2Frame::ReadFromStream(const QByteArray& buf, qsizetype* pos, bool plainSize) {
    // The ID was read by the caller and given to the constructor, so *pos points just past it.
    // Only the remaining header bytes are read here, for example 6 of a 10-byte header with a
    // 4-byte ID.
    const qsizetype rest = headerSize() - fIDString.size();
    if (*pos < 0 || buf.size() - *pos < rest)
        return false;
    // *pos moves past the header before the size check, so when the size overruns the buffer, *pos
    // is left after the header, not at its start.
    const qint64 size = ReadHeader(buf.mid(*pos, rest), plainSize);
    *pos += rest;
    if (size > buf.size() - *pos)
        return false;
    const qsizetype at = *pos;
    *pos += size;
    // On success *pos ends just after the content, ready for the next frame.
    return AdoptContent(buf.mid(at, size));
}

qint64 TID3v2Frame::ReadHeader(const QByteArray& rest, bool plainSize) {
    // Rebuilds the whole header from the ID and the bytes after it; resize zero-fills a short
    // input, so later reads of bytes up to 9 stay within fHeader.
    fHeader = fIDString + rest;
    fHeader.resize(headerSize(), '\0');
    const char* h = fHeader.constData();
    // 2.2 keeps a 24-bit size after its 3-byte ID, 2.3 a plain 32-bit size after the 4-byte ID,
    // and 2.4 a syncsafe size unless plainSize asks for the plain form.
    return fVersion == FV_2                ? tagio::be24(h + 3)
           : fVersion == FV_3 || plainSize ? tagio::be32(h + 4)
                                           : fromSyncsafe(h + 4);
}

bool TID3v2Frame::AdoptContent(QByteArray raw) {
    // Only 2.4 flags unsynchronisation per frame, and the content must be resynced before the
    // group byte and data length can be read from it.
    if (fVersion == FV_4 && GetFlag(FF_Unsync))
        raw = SyncStream(raw);
    // Earlier state is cleared first, so a frame kept raw carries no stale group byte or data
    // length.
    data_.clear();
    fDataLength.clear();
    fGroupID = 0;
    // Frames with flags this code cannot undo keep all their bytes, including any group byte and
    // data length, as opaque content.
    if (!Parsable()) {
        data_ = std::move(raw);
        return true;
    }
    qsizetype at = 0;
    // The group byte comes before the data-length indicator, so the offset grows in that order;
    // content too short for a flagged field rejects the frame.
    if (GetFlag(FF_GroupID)) {
        if (raw.size() < 1)
            return false;
        fGroupID = uint8_t(raw[0]);
        at = 1;
    }
    if (GetFlag(FF_DataLength)) {
        if (raw.size() - at < 4)
            return false;
        fDataLength = raw.mid(at, 4);
        at += 4;
    }
    // Dropping the front of an array nobody shares moves its start; the content stays put.
    data_ = std::move(raw);
    data_.remove(0, at);
    return true;
}

bool TID3v2Frame::Parsable() const {
    if (fVersion == FV_2)
        return true;
    const auto b = uint8_t(fHeader[9]);
    return fVersion == FV_3 ? (b & ~0x20) == 0 : (b & 0xBC) == 0;
}

bool TID3v2Frame::GetFlag(TFrameFlags flag) const {
    if (fVersion == FV_2)
        return false;
    const FlagPlace& f = kFlags[flag];
    const uint8_t mask = fVersion == FV_3 ? f.mask3 : f.mask4;
    // For masks of several bits, such as the unknown-bit groups, any set bit counts as on.
    return (uint8_t(fHeader[f.byte]) & mask) != 0;
}

void TID3v2Frame::SetFlag(TFrameFlags flag, bool on) {
    if (fVersion == FV_2)
        return;
    const FlagPlace& f = kFlags[flag];
    const uint8_t mask = fVersion == FV_3 ? f.mask3 : f.mask4;
    auto b = uint8_t(fHeader[f.byte]);
    // Only the mask's bits change; the other bits of that byte are kept.
    fHeader[f.byte] = char(on ? (b | mask) : (b & ~mask));
}

void TID3v2Frame::UpdateHeader(uint32_t size) {
    if (fVersion == FV_2) {
        // 2.2 writes the low 24 bits of the size as three big-endian bytes at offsets 3 to 5.
        fHeader[3] = char(size >> 16);
        fHeader[4] = char(size >> 8);
        fHeader[5] = char(size);
        return;
    }
    QByteArray s;
    // 2.3 writes a plain big-endian size at bytes 4 to 7; 2.4 writes a syncsafe one there.
    if (fVersion == FV_3)
        tagio::putBe32(s, size);
    else
        s = syncsafe(size);
    fHeader.replace(4, 4, s);
}

void TID3v2Frame::UnSetFlagSomeFlagsAfterDataSet() {
    // Every flag except tag alter, file alter and group ID is cleared, because newly set content
    // is plain bytes: not compressed, encrypted, unsynchronised or read-only, and with no data
    // length or unknown bits.
    for (TFrameFlags f : {FF_ReadOnly, FF_UnknownStatus, FF_Compression, FF_Encryption, FF_Unsync,
                          FF_DataLength, FF_UnknownFormat})
        SetFlag(f, false);
}

void TID3v2Frame::contentSet(const QByteArray& content) {
    // Every Set method ends here. fGroupID and the group flag survive, so a grouped frame stays
    // grouped.
    data_ = content;
    fDataLength.clear();
    UnSetFlagSomeFlagsAfterDataSet();
    UpdateHeader();
}

void TID3v2Frame::SetData(const QByteArray& data) {
    contentSet(data);
}

void TID3v2Frame::WriteToStream(QByteArray& out) {
    // Content is written as stored, so the unsync flag must be off; fDataLength is not written, so
    // its flag is cleared too.
    SetFlag(FF_Unsync, false);
    const bool parsable = Parsable();
    if (parsable)
        SetFlag(FF_DataLength, false);
    // A frame kept raw already holds its group byte in the content.
    const bool group = parsable && GetFlag(FF_GroupID);
    // The size counts the group byte written ahead of the content: 10 content bytes with the group
    // flag give 11.
    UpdateHeader(uint32_t(data_.size() + (group ? 1 : 0)));
    out.append(fHeader);
    if (group)
        out.append(char(fGroupID));
    out.append(data_);
}

void TID3v2Frame::WriteUnsyncedToStream(QByteArray& out) {
    QByteArray content;
    // The group byte joins the content before unsynchronisation, so a 0xFF in it is escaped like
    // any other byte.
    if (Parsable()) {
        SetFlag(FF_DataLength, false);
        if (GetFlag(FF_GroupID))
            content.append(char(fGroupID));
    }
    content.append(data_);
    QByteArray unsynced;
    // The flag is set only when a zero was actually inserted, and the size written is that of the
    // escaped bytes.
    SetFlag(FF_Unsync, UnSyncStream(content, &unsynced));
    UpdateHeader(uint32_t(unsynced.size()));
    out.append(fHeader);
    out.append(unsynced);
}

TID3v2FrameTypes TID3v2Frame::GetFrameType() const {
    // IDs with a wrong length or wrong characters are invalid whatever their version.
    if (!IsValidFrameId(fIDString, fVersion))
        return FT_INVALID;
    const QByteArray& id = fIDString;
    const bool v2 = fVersion == FV_2;
    // TXXX and TXX start with T, so they are matched before the general text-frame test.
    if (id == (v2 ? "TXX" : "TXXX"))
        return FT_UserTextFrame;
    if (id.startsWith('T'))
        return FT_TextFrame;
    if (id == (v2 ? "COM" : "COMM"))
        return FT_CommentFrame;
    if (id == (v2 ? "ULT" : "USLT"))
        return FT_LyricFrame;
    if (id == (v2 ? "WXX" : "WXXX"))
        return FT_UserDefinedURLFrame;
    if (id == (v2 ? "PIC" : "APIC"))
        return FT_PictureFrame;
    if (id == (v2 ? "POP" : "POPM"))
        return FT_PopularimeterFrame;
    // W IDs not in the list for the frame's version fall through to FT_UNKNOWN.
    static const char* const urls3[] = {"WCOM", "WCOP", "WOAF", "WOAR",
                                        "WOAS", "WORS", "WPAY", "WPUB"};
    static const char* const urls2[] = {"WCM", "WCP", "WAF", "WAR", "WAS", "WPB"};
    if (v2) {
        for (const char* u : urls2)
            if (id == u)
                return FT_URLFrame;
    } else {
        for (const char* u : urls3)
            if (id == u)
                return FT_URLFrame;
    }
    return FT_UNKNOWN;
}

TFrameIDs TID3v2Frame::GetFrameTypeID() {
    // The lookup runs only while fID is IDv2_UNKNOWN, so a found ID is cached, while an unknown
    // one is searched again on each call.
    if (fID == IDv2_UNKNOWN)
        fID = FrameIdFromString(fIDString, fVersion);
    return fID;
}

QString TID3v2Frame::GetFrameTypeDescription() {
    return FrameIdDescription(GetFrameTypeID());
}

bool TID3v2Frame::IsUnicodeNeeded(const QString& text) const {
    // Latin-1 covers U+0000 to U+00FF, so any higher code unit needs UTF-16; fAlwaysWriteUnicode
    // forces UTF-16 regardless.
    if (fAlwaysWriteUnicode)
        return true;
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

QString TID3v2Frame::GetConvertedUnicodeText(qsizetype first, qsizetype last,
                                             TTextEncoding enc) const {
    // first and last are inclusive byte offsets; last is clamped to the content end, and an empty
    // or reversed range gives an empty string.
    last = qMin(last, data_.size() - 1);
    if (first < 0 || last < first)
        return {};
    const char* p = data_.constData() + first;
    const qsizetype len = last - first + 1;
    QString s;
    switch (enc) {
    case TE_Ansi: {
        const QByteArray bytes(p, len);
        // Latin-1 is the fallback when codepage correction is off or when CodePageToUnicode with
        // fCharCode reports failure.
        if (!fAutoCorrectCodepage || !CodePageToUnicode(fCharCode, bytes, &s))
            s = QString::fromLatin1(bytes);
        break;
    }
    case TE_UTF16:
        // The first two bytes are the byte-order mark; only FE FF means big-endian, and anything
        // else is read little-endian. An odd trailing byte is ignored: 7 bytes give 2 characters
        // after the mark.
        if (len >= 2) {
            const bool be = uint8_t(p[0]) == 0xFE && uint8_t(p[1]) == 0xFF;
            s = utf16(p + 2, len / 2 - 1, be);
        }
        break;
    case TE_UTF16BE:
        s = utf16(p, len / 2, true);
        break;
    case TE_UTF8:
        s = QString::fromUtf8(p, len);
        break;
    }
    return trimControl(s);
}

QByteArray TID3v2Frame::WideStringToData(const QString& text, bool unicode) {
    if (!unicode)
        return text.toLatin1();
    // Unicode is written as UTF-16 little-endian after an FF FE mark, which is how
    // GetConvertedUnicodeText reads TE_UTF16.
    QByteArray b("\xFF\xFE", 2);
    for (QChar c : text)
        b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return b;
}

qsizetype TID3v2Frame::terminatorAt(qsizetype from, TTextEncoding enc) const {
    // Single-byte encodings end at the first zero byte.
    if (enc == TE_Ansi || enc == TE_UTF8) {
        const qsizetype i = data_.indexOf('\0', from);
        return i < 0 ? data_.size() : i;
    }
    // Two-byte encodings test pairs stepping by two from from, so a 00 00 split across two pairs
    // is not taken as a terminator; with none found, the content end is returned.
    for (qsizetype i = from; i + 1 < data_.size(); i += 2)
        if (data_[i] == 0 && data_[i + 1] == 0)
            return i;
    return data_.size();
}

QString TID3v2Frame::GetText() const {
    if (!Parsable() || data_.isEmpty())
        return {};
    // Byte 0 is the encoding; the text runs from byte 1 to the end.
    return GetConvertedUnicodeText(1, data_.size() - 1, ByteToTextEncoding(uint8_t(data_[0])));
}

void TID3v2Frame::SetText(const QString& text) {
    const bool uni = IsUnicodeNeeded(text);
    // The encoding byte leads the content; the text Set methods write only TE_UTF16 or TE_Ansi.
    QByteArray c(1, char(uni ? TE_UTF16 : TE_Ansi));
    c.append(WideStringToData(text, uni));
    contentSet(c);
}

qsizetype TID3v2Frame::readDescription(TTextEncoding enc, QString* description) const {
    // The description starts after the encoding byte at offset 1. The returned offset skips the
    // terminator's one or two bytes; with no terminator it lies past the content, so the value
    // read from it is empty.
    const qsizetype t = terminatorAt(1, enc);
    *description = GetConvertedUnicodeText(1, t - 1, enc);
    return t + ((enc == TE_Ansi || enc == TE_UTF8) ? 1 : 2);
}

bool TID3v2Frame::GetUserText(QString* description, QString* value) const {
    description->clear();
    value->clear();
    // At least the encoding byte and one more byte are needed.
    if (!Parsable() || data_.size() < 2)
        return false;
    const TTextEncoding enc = ByteToTextEncoding(uint8_t(data_[0]));
    const qsizetype after = readDescription(enc, description);
    *value = GetConvertedUnicodeText(after, data_.size() - 1, enc);
    return true;
}

void TID3v2Frame::SetUserText(const QString& description, const QString& value) {
    const bool uni = IsUnicodeNeeded(description) || IsUnicodeNeeded(value);
    QByteArray c(1, char(uni ? TE_UTF16 : TE_Ansi));
    c.append(WideStringToData(description, uni))
        .append(terminator(uni))
        .append(WideStringToData(value, uni));
    contentSet(c);
}

bool TID3v2Frame::GetCommentsLyrics(QString* language, QString* description, QString* text) const {
    language->clear();
    description->clear();
    text->clear();
    // Needs the encoding byte, three language bytes and at least one more byte.
    if (!Parsable() || data_.size() <= 4)
        return false;
    const TTextEncoding enc = ByteToTextEncoding(uint8_t(data_[0]));
    *language = QString::fromLatin1(data_.mid(1, 3));
    const qsizetype t = terminatorAt(4, enc);
    const qsizetype after = t + ((enc == TE_Ansi || enc == TE_UTF8) ? 1 : 2);
    *description = GetConvertedUnicodeText(4, t - 1, enc);
    *text = GetConvertedUnicodeText(after, data_.size() - 1, enc);
    return true;
}

void TID3v2Frame::SetCommentsLyrics(const QString& language, const QString& description,
                                    const QString& text) {
    const bool uni = IsUnicodeNeeded(description) || IsUnicodeNeeded(text);
    QByteArray c(1, char(uni ? TE_UTF16 : TE_Ansi));
    c.append(fixedLanguage(language).toLatin1())
        .append(WideStringToData(description, uni))
        .append(terminator(uni))
        .append(WideStringToData(text, uni));
    contentSet(c);
}

qsizetype TID3v2Frame::pictureStart(QString* mime, uint8_t* pictureType,
                                    QString* description) const {
    mime->clear();
    description->clear();
    *pictureType = 0;
    // Returns the offset of the image bytes, or -1 when the frame is not parsable, too short, or
    // has no bytes after the description; the outputs stay cleared on failure.
    if (!Parsable())
        return -1;
    const TTextEncoding enc = data_.isEmpty() ? TE_Ansi : ByteToTextEncoding(uint8_t(data_[0]));
    qsizetype descStart = 0;
    QString m;
    uint8_t type = 0;
    // 2.2 stores a fixed three-character image format at bytes 1 to 3 and the type at 4. Later
    // versions store a zero-terminated MIME string from byte 1, then the type byte.
    if (fVersion == FV_2) {
        if (data_.size() <= 6)
            return -1;
        m = QString::fromLatin1(data_.mid(1, 3));
        type = uint8_t(data_[4]);
        descStart = 5;
    } else {
        if (data_.size() <= 4)
            return -1;
        qsizetype z = data_.indexOf('\0', 1);
        // Fails when the MIME string has no zero or nothing follows it for the type byte.
        if (z < 0 || z + 1 >= data_.size())
            return -1;
        m = QString::fromLatin1(data_.mid(1, z - 1));
        type = uint8_t(data_[z + 1]);
        descStart = z + 2;
    }
    const qsizetype t = terminatorAt(descStart, enc);
    const qsizetype picStart = t + ((enc == TE_Ansi || enc == TE_UTF8) ? 1 : 2);
    if (picStart >= data_.size())
        return -1;
    *mime = m;
    *pictureType = type;
    *description = GetConvertedUnicodeText(descStart, t - 1, enc);
    return picStart;
}

bool TID3v2Frame::GetPicture(QString* mime, uint8_t* pictureType, QString* description,
                             QByteArray* picture) const {
    const qsizetype at = pictureStart(mime, pictureType, description);
    if (at < 0)
        return false;
    // Appends to what picture already holds rather than replacing it.
    picture->append(data_.constData() + at, data_.size() - at);
    return true;
}

bool TID3v2Frame::TakePicture(QString* mime, uint8_t* pictureType, QString* description,
                              QByteArray* picture) {
    const qsizetype at = pictureStart(mime, pictureType, description);
    if (at < 0)
        return false;
    *picture = std::move(data_);
    data_ = QByteArray();
    // Drops the leading fields so only the image bytes remain.
    picture->remove(0, at);
    return true;
}

void TID3v2Frame::SetPicture(const QString& mime, uint8_t pictureType, const QString& description,
                             const QByteArray& picture) {
    bool uni = false;
    // Only the description decides the encoding here; fAlwaysWriteUnicode is not consulted.
    for (QChar ch : description)
        uni = uni || ch.unicode() > 0xFF;
    QByteArray c(1, char(uni ? TE_UTF16 : TE_Ansi));
    if (fVersion == FV_2) {
        QString fmt = mime;
        // 2.2 needs a three-character format: a three-character mime is used as it is, image/png
        // becomes PNG, and anything else becomes JPG.
        if (fmt.size() != 3)
            fmt =
                mime == QLatin1String("image/png") ? QStringLiteral("PNG") : QStringLiteral("JPG");
        c.append(fmt.toLatin1());
    } else {
        c.append(mime.toLatin1()).append('\0');
    }
    // Picture types above 20 are written as 0.
    c.append(char(pictureType > 20 ? 0 : pictureType));
    c.append(WideStringToData(description, uni)).append(terminator(uni)).append(picture);
    contentSet(c);
}

QString TID3v2Frame::GetURL() const {
    if (!Parsable())
        return {};
    // The whole content is the URL, with no encoding byte.
    return GetConvertedUnicodeText(0, data_.size() - 1, TE_Ansi);
}

void TID3v2Frame::SetURL(const QString& url) {
    contentSet(url.toLatin1());
}

bool TID3v2Frame::GetUserdefinedURL(QString* description, QString* url) const {
    description->clear();
    url->clear();
    if (!Parsable() || data_.size() < 2)
        return false;
    const TTextEncoding enc = ByteToTextEncoding(uint8_t(data_[0]));
    const qsizetype after = readDescription(enc, description);
    *url = GetConvertedUnicodeText(after, data_.size() - 1, TE_Ansi);
    return true;
}

void TID3v2Frame::SetUserdefinedURL(const QString& description, const QString& url) {
    // Only the description can need UTF-16; the URL is written as Latin-1.
    const bool uni = IsUnicodeNeeded(description);
    QByteArray c(1, char(uni ? TE_UTF16 : TE_Ansi));
    c.append(WideStringToData(description, uni)).append(terminator(uni)).append(url.toLatin1());
    contentSet(c);
}

bool TID3v2Frame::GetRating(QString* email, uint8_t* rating, uint32_t* counter) const {
    email->clear();
    *rating = 0;
    *counter = 0;
    if (!Parsable())
        return false;
    // Layout is a zero-terminated email, one rating byte, then the counter; without the rating
    // byte the frame is rejected.
    const qsizetype z = data_.indexOf('\0');
    if (z < 0 || z + 1 >= data_.size())
        return false;
    *email = QString::fromLatin1(data_.left(z));
    *rating = uint8_t(data_[z + 1]);
    // Reads up to four counter bytes big-endian; fewer bytes give a smaller value, so 01 00 gives
    // 256, and bytes past the fourth are ignored.
    for (qsizetype i = z + 2; i < data_.size() && i < z + 6; ++i)
        *counter = (*counter << 8) | uint8_t(data_[i]);
    return true;
}

void TID3v2Frame::SetRating(const QString& email, uint8_t rating, uint32_t counter) {
    QByteArray c = email.toLatin1();
    c.append('\0').append(char(rating));
    // The counter is always written as four bytes.
    tagio::putBe32(c, counter);
    contentSet(c);
}

uint32_t TID3v2Frame::GetPersonalPlayCounter() const {
    uint32_t v = 0;
    if (!Parsable())
        return 0;
    // The same big-endian reading of up to four bytes: 00 00 01 02 gives 258.
    for (qsizetype i = 0; i < data_.size() && i < 4; ++i)
        v = (v << 8) | uint8_t(data_[i]);
    return v;
}

void TID3v2Frame::SetPersonalPlayCounter(uint32_t counter) {
    QByteArray c;
    tagio::putBe32(c, counter);
    contentSet(c);
}

bool TID3v2Frame::GetPrivateFrame(QString* owner, QByteArray* data) const {
    owner->clear();
    data->clear();
    if (!Parsable())
        return false;
    // The owner runs to the first zero, and everything after it, possibly empty, is the private
    // data; a frame with no zero is rejected.
    const qsizetype z = data_.indexOf('\0');
    if (z < 0)
        return false;
    *owner = QString::fromLatin1(data_.left(z));
    *data = data_.mid(z + 1);
    return true;
}

void TID3v2Frame::SetPrivateFrame(const QString& owner, const QByteArray& data) {
    QByteArray c = owner.toLatin1();
    c.append('\0').append(data);
    contentSet(c);
}
