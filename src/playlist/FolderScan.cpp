#include "playlist/FolderScan.h"

#include "base/FileOps.h"
#include "base/Paths.h"

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

bool isAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// isPlayable on the bytes of a name, for extensions of ASCII; anything else may fold to a
// type's letters under Unicode's rules and goes through the string test.
bool playableBytes(std::string_view name, const QString& decoded) {
    static const std::vector<std::string> types = [] {
        std::vector<std::string> out;
        for (const QString& t : dattyp())
            out.push_back(t.toLower().toStdString());
        return out;
    }();
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view ext = name.substr(dot);
    if (!isAscii(ext))
        return isPlayable(decoded);
    for (const std::string& t : types) {
        if (t.size() != ext.size())
            continue;
        size_t i = 0;
        while (i < t.size() && char(unsigned(ext[i] - 'A') < 26u ? ext[i] + 32 : ext[i]) == t[i])
            ++i;
        if (i == t.size())
            return true;
    }
    return false;
}

// The first eight bytes of a name's natural order as one number, for plain ASCII names:
// letters folded, a run of digits as its length (a digit itself, so digits still sort below
// letters as in naturalLess) and its digits without leading zeros. Names whose keys differ
// are in the order of their keys; equal keys leave the order to naturalLessAscii.
uint64_t naturalKey(std::string_view name) {
    uint64_t key = 0;
    int filled = 0;
    const auto put = [&](unsigned char c) {
        key = key << 8 | c;
        ++filled;
    };
    for (size_t i = 0; i < name.size() && filled < 8;) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (unsigned(c - '0') >= 10u) {
            put(unsigned(c - 'A') < 26u ? c + 32 : c);
            ++i;
            continue;
        }
        while (i < name.size() && name[i] == '0')
            ++i;
        size_t end = i;
        while (end < name.size() && unsigned(name[end] - '0') < 10u)
            ++end;
        if (end - i >= 9) { // the length no longer fits one digit: the rest is left to the tie
            put('9');
            break;
        }
        put(static_cast<unsigned char>('0' + (end - i)));
        for (; i < end && filled < 8; ++i)
            put(static_cast<unsigned char>(name[i]));
        i = end;
    }
    return key << (8 * (8 - filled));
}

// One folder entry while its folder is read: where readdir's bytes for it sit in the folder's
// name buffer, and the string made of them once.
struct Item {
    uint32_t at;
    uint32_t size;
    QString name;
    EntryKind kind;
    bool ascii;
};

// What the sort moves: a name's key and where its item is.
struct SortSlot {
    uint64_t key;
    uint32_t item;
};

struct Walker {
    QList<ScanEntry>* out;
    const std::function<void()>* tick;
    int sinceTick = 0;
    // One folder's names, items and sort slots at a time, kept for the next folder so they
    // stop growing after the first few.
    std::string names;
    std::vector<Item> items;
    std::vector<SortSlot> files, subfolders;

    void walk(const QString& folder) {
        const QByteArray native = QFile::encodeName(folder);
        DIR* dir = ::opendir(native.constData());
        if (!dir)
            return;
        const int fd = ::dirfd(dir);
        names.clear();
        items.clear();
        while (dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            const std::string_view bytes(n);
            const bool ascii = isAscii(bytes);
            items.push_back(
                {uint32_t(names.size()), uint32_t(bytes.size()),
                 ascii ? QString::fromLatin1(n, qsizetype(bytes.size())) : QFile::decodeName(n),
                 entryKind(fd, n, e->d_type), ascii});
            names.append(bytes);
            if (++sinceTick >= 512 && *tick) {
                sinceTick = 0;
                (*tick)();
            }
        }
        ::closedir(dir);
        const auto bytesOf = [this](const Item& i) {
            return std::string_view(names).substr(i.at, i.size);
        };
        files.clear();
        subfolders.clear();
        for (uint32_t i = 0; i < items.size(); ++i)
            (items[i].kind == EntryKind::Folder ? subfolders : files)
                .push_back({items[i].ascii ? naturalKey(bytesOf(items[i])) : 0, i});
        // The file system's order is arbitrary; albums play in track order when "2" comes
        // before "10".
        const auto less = [&](const SortSlot& a, const SortSlot& b) {
            const Item& x = items[a.item];
            const Item& y = items[b.item];
            if (!x.ascii || !y.ascii)
                return naturalLess(x.name, y.name);
            return a.key != b.key ? a.key < b.key : naturalLessAscii(bytesOf(x), bytesOf(y));
        };
        std::sort(files.begin(), files.end(), less);
        std::sort(subfolders.begin(), subfolders.end(), less);
        for (const SortSlot& f : files) {
            Item& item = items[f.item];
            const bool isDir = item.kind == EntryKind::LinkToFolder;
            const bool playable = !isDir && playableBytes(bytesOf(item), item.name);
            out->append({folder, std::move(item.name), isDir, playable});
        }
        QStringList below;
        below.reserve(qsizetype(subfolders.size()));
        for (const SortSlot& s : subfolders)
            below.append(std::move(items[s.item].name));
        for (const QString& name : below) {
            out->append({folder, name, true, false});
            walk(folder + name + QLatin1Char('/'));
        }
    }
};

} // namespace

EntryKind entryKind(int dirFd, const char* name, unsigned char dType) {
    if (dType == DT_DIR)
        return EntryKind::Folder;
    if (dType != DT_UNKNOWN && dType != DT_LNK)
        return EntryKind::File;
    struct stat st;
    if (dType == DT_UNKNOWN) {
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::File;
        if (S_ISDIR(st.st_mode))
            return EntryKind::Folder;
        if (!S_ISLNK(st.st_mode))
            return EntryKind::File;
    }
    // A link: listed as a folder when it leads to one, never entered.
    return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode) ? EntryKind::LinkToFolder
                                                                      : EntryKind::File;
}

QList<ScanEntry> scanTree(const QString& folder, const std::function<void()>& tick) {
    QList<ScanEntry> out;
    Walker w{&out, &tick};
    w.walk(withTrailingSlash(folder));
    return out;
}

bool isPlayable(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView ext = QStringView(name).mid(dot);
    for (const QString& t : dattyp())
        if (t.size() == ext.size() && ext.compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
