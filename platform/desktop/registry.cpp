// The classes root read from the compiled MIME database (globs2, types and the per-type XML
// files of each database folder, which applications may read directly) and GIO. Qt's MIME
// database is not used here: it rereads its folders only every few seconds and cannot be told
// to do so at once. GIO can: after a change, and whenever the folders change under us, GIO is
// pointed at them again, which makes it reread them.
// GLib first: its headers use the word "signals", which Qt's headers turn into a keyword.
#include "platform/filesystem/gio.h"

#include "platform/desktop/registry.h"
#include "platform/desktop/shell.h"
#include "platform/filesystem/drives.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace plat {

namespace {

const QString kPackageName = QStringLiteral("zelnori.xml");
const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
constexpr int kOverrideWeight = 80;
const QString kUnknownType = QStringLiteral("application/octet-stream");

QStringList g_systemOverride;

QStringList mimeDirs() {
    QStringList dirs{userMimeDir()};
    if (!g_systemOverride.isEmpty()) return dirs + g_systemOverride;
    for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d)
        dirs << QFile::decodeName(*d) + QStringLiteral("/mime");
    return dirs;
}

// What the database says, as read from its folders.
struct Catalogue {
    QStringList dirs;
    QString signature;               // sizes and times of the files read
    QMap<QString, QString> extTypes; // ".ext" (lower case) -> type of its heaviest glob
    struct Glob {
        QString ext; // as written in the pattern, without "*"
        QString type;
        int weight;
        bool caseSensitive;
    };
    QHash<QString, QList<Glob>> globs; // ".ext" (lower case) -> every literal glob for it
    QSet<QString> types;               // every type (lower case)
    QStringList rootKeys;              // extension keys, then classes, sorted
};

QString fileStamp(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists()) return QStringLiteral("-;");
    return QStringLiteral("%1:%2;").arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch());
}

QString signatureOf(const QStringList& dirs) {
    QString s;
    for (const QString& d : dirs)
        s += d + u'|' + fileStamp(d + QStringLiteral("/globs2")) + fileStamp(d + QStringLiteral("/types"));
    return s;
}

// "*.ext" with nothing else special in it names an extension.
QString extensionOfGlob(const QString& glob) {
    if (!glob.startsWith(QLatin1String("*.")) || glob.size() < 3) return {};
    // ':' separates the fields of a globs line, so no extension may hold one: written there it
    // would be read back as another, shorter extension.
    for (qsizetype i = 1; i < glob.size(); ++i)
        if (QStringLiteral("*?[]\\/:").contains(glob[i]) || glob[i].isSpace() || glob[i].unicode() < 0x20 ||
            glob[i].unicode() == 0x7f)
            return {};
    return glob.mid(1).toLower();
}

// The fields of a globs2 line, "weight:type:pattern" with an optional ":flags". A line whose
// fields do not come out so (a pattern holding ':' written by another program) is passed over
// whole rather than read as a shorter pattern.
bool globsFields(const QString& line, QStringList* fields) {
    *fields = line.split(u':');
    if (fields->size() == 3) return true;
    if (fields->size() != 4) return false;
    for (const QString& flag : fields->at(3).split(u','))
        if (flag != QLatin1String("cs")) return false;
    return true;
}

// "media/subtype": a type name that is one key of the classes root. Lines of a damaged database
// naming anything else ("a\\b", ".ext", blanks) are passed over, as no such key could be opened.
bool isTypeName(const QString& type) {
    const qsizetype slash = type.indexOf(u'/');
    if (slash <= 0 || slash == type.size() - 1 || type.indexOf(u'/', slash + 1) >= 0 || type.startsWith(u'.'))
        return false;
    for (QChar ch : type)
        if (ch.unicode() <= 0x20 || ch.unicode() == 0x7f || ch == u'\\') return false;
    return true;
}

void load(Catalogue& c) {
    c.extTypes.clear();
    c.globs.clear();
    c.types.clear();
    QMap<QString, int> weights;
    QSet<QString> noGlobs; // types whose globs of lower folders are dropped
    for (const QString& dir : c.dirs) {
        QSet<QString> noGlobsHere;
        QFile globs(dir + QStringLiteral("/globs2"));
        if (globs.open(QIODevice::ReadOnly)) {
            while (!globs.atEnd()) {
                const QString line = QString::fromUtf8(globs.readLine()).trimmed();
                if (line.isEmpty() || line.startsWith(u'#')) continue;
                QStringList f;
                if (!globsFields(line, &f)) continue;
                const QString type = f[1].toLower();
                if (!isTypeName(type)) continue;
                if (f[2] == QLatin1String("__NOGLOBS__")) {
                    noGlobsHere.insert(type);
                    continue;
                }
                if (noGlobs.contains(type)) continue;
                const QString ext = extensionOfGlob(f[2]);
                if (ext.isEmpty()) continue;
                const int weight = f[0].toInt();
                const bool cs = f.size() > 3 && f[3].split(u',').contains(QLatin1String("cs"));
                c.globs[ext].append({f[2].mid(1), type, weight, cs});
                // The heaviest glob wins; on a tie the folder read first (the user's).
                if (!weights.contains(ext) || weight > weights[ext]) {
                    weights[ext] = weight;
                    c.extTypes[ext] = type;
                }
            }
        }
        noGlobs += noGlobsHere;
        QFile types(dir + QStringLiteral("/types"));
        if (types.open(QIODevice::ReadOnly)) {
            while (!types.atEnd()) {
                const QString t = QString::fromUtf8(types.readLine()).trimmed().toLower();
                if (isTypeName(t)) c.types.insert(t);
            }
        }
    }
    c.rootKeys = c.extTypes.keys();
    QStringList classes(c.types.begin(), c.types.end());
    std::sort(classes.begin(), classes.end());
    c.rootKeys += classes;
}

void pointGioAt(const QStringList& dirs) {
    if (g_systemOverride.isEmpty()) {
        GIO(g_content_type_set_mime_dirs)(nullptr);
        return;
    }
    std::vector<QByteArray> names;
    for (const QString& d : dirs)
        names.push_back(QFile::encodeName(d));
    std::vector<const gchar*> list;
    for (const QByteArray& n : names)
        list.push_back(n.constData());
    list.push_back(nullptr);
    GIO(g_content_type_set_mime_dirs)(list.data());
}

// The catalogue, read again whenever a database file changed; GIO rereads with it.
const Catalogue& catalogue() {
    static Catalogue c;
    const QStringList dirs = mimeDirs();
    const QString sig = signatureOf(dirs);
    if (dirs != c.dirs || sig != c.signature) {
        const bool moved = !c.dirs.isEmpty() && dirs != c.dirs;
        c.dirs = dirs;
        c.signature = sig;
        load(c);
        if (moved) pointGioAt(dirs);
    }
    return c;
}

void forgetCatalogue() {
    // A rebuilt database may keep the sizes and times to the second: read it again regardless.
    const_cast<Catalogue&>(catalogue()).signature.clear();
    catalogue();
}

// The type of a file name by the literal extension globs: the heaviest, then the longest;
// empty when none matches or types tie (the content decides then).
QString typeByName(const Catalogue& c, const QString& name) {
    const Catalogue::Glob* best = nullptr;
    bool tie = false;
    for (qsizetype dot = name.indexOf(u'.'); dot >= 0; dot = name.indexOf(u'.', dot + 1)) {
        const QString ext = name.mid(dot);
        // Iterated in place: best keeps pointing into the catalogue after the loop.
        const auto found = c.globs.constFind(ext.toLower());
        if (found == c.globs.constEnd()) continue;
        for (const Catalogue::Glob& g : *found) {
            if (g.caseSensitive && g.ext != ext) continue;
            if (!best || g.weight > best->weight ||
                (g.weight == best->weight && g.ext.size() > best->ext.size())) {
                best = &g;
                tie = false;
            } else if (g.weight == best->weight && g.ext.size() == best->ext.size() && g.type != best->type) {
                tie = true;
            }
        }
    }
    return best && !tie ? best->type : QString();
}

// The type a file of that extension has: what the launcher and the icons see.
QString typeOfExtension(const Catalogue& c, const QString& ext) {
    const QString own = c.extTypes.value(ext.toLower());
    if (own.isEmpty()) return {};
    const QString byName = typeByName(c, QStringLiteral("x") + ext);
    if (!byName.isEmpty()) return byName;
    gboolean uncertain = FALSE;
    gchar* guessed = GIO(g_content_type_guess)(QFile::encodeName(QStringLiteral("x") + ext).constData(),
                                               nullptr, 0, &uncertain);
    QString type = guessed ? QString::fromUtf8(guessed) : QString();
    g_free(guessed);
    if (type.isEmpty() || (uncertain && type == kUnknownType)) type = own;
    return type;
}

// A type's description file or our package is far smaller than this; a larger one is not read.
constexpr qint64 kLargestXml = qint64(1) << 20;

// The bytes of an XML file of the database folders: only a regular file, opened without
// waiting (a pipe under its name would hold the caller up), and no larger than kLargestXml.
// Nothing when it is not there or cannot be read so.
std::optional<QByteArray> readXmlFile(const QString& path) {
    try {
        return readHostFileBytes(path, path, nullptr, kLargestXml);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

// The type's description: Japanese where the database has one, else its plain comment.
QString commentOf(const Catalogue& c, const QString& type) {
    QString fallback;
    for (const QString& dir : c.dirs) {
        const std::optional<QByteArray> bytes = readXmlFile(dir + u'/' + type + QStringLiteral(".xml"));
        if (!bytes) continue;
        const TypeComments comments = readTypeComments(*bytes);
        if (comments.japanese) return *comments.japanese;
        if (fallback.isEmpty()) fallback = comments.plain;
    }
    return fallback;
}

QString quoted(const QString& word) {
    return QStringLiteral("\"") + word + u'"';
}

// A desktop entry's Exec line as a Windows command: the program by its full Windows path,
// quoted; the file as "%1".
QString windowsCommand(const QString& exec) {
    const QString file = QStringLiteral("%1");
    QStringList words = exec.isEmpty() ? QStringList() : expandDesktopExec(exec, file, file);
    if (words.isEmpty()) return {};
    QString program = words.takeFirst();
    if (gchar* found = g_find_program_in_path(QFile::encodeName(program).constData())) {
        program = windowsPath(QFile::decodeName(found));
        g_free(found);
    }
    QStringList out{quoted(program)};
    for (const QString& w : words)
        out << (w.contains(u' ') || w == file ? quoted(w) : w);
    return out.join(u' ');
}

// A key path, parts lower-cased for the classes ("text/plain", "shell", "open", "command").
struct Key {
    bool exists = false;
    QString value;
    QStringList children;
};

Key lookUp(const QString& path) {
    const Catalogue& c = catalogue();
    Key k;
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        k.exists = true;
        k.children = c.rootKeys;
        return k;
    }
    const QString head = parts[0].toLower();
    if (head.startsWith(u'.')) {
        if (parts.size() > 1 || !c.extTypes.contains(head)) return k;
        k.exists = true;
        k.value = typeOfExtension(c, parts[0]);
        return k;
    }
    if (!c.types.contains(head)) return k;
    if (parts.size() == 1) {
        k.exists = true;
        k.value = commentOf(c, head);
        k.children = {QStringLiteral("shell")};
        return k;
    }
    static const QStringList chain{QStringLiteral("shell"), QStringLiteral("open"),
                                   QStringLiteral("command")};
    if (parts.size() > chain.size() + 1) return k;
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].compare(chain[i - 1], Qt::CaseInsensitive) != 0) return k;
    const QString command = windowsCommand(defaultAppCommandLine(head));
    if (command.isEmpty()) return k;
    k.exists = true;
    if (parts.size() == chain.size() + 1)
        k.value = command;
    else
        k.children = {chain[parts.size() - 1]};
    return k;
}

// Open handles: the key's path and, for enumeration, its subkeys as they were when opened.
struct Handle {
    QString path;
    QStringList children;
};
std::map<HKEY, Handle> g_handles;
HKEY g_nextHandle = 0x1000;
// Enumeration straight on HKEY_CLASSES_ROOT keeps the list read at index 0.
QStringList g_rootEnumeration;

bool pathOf(HKEY key, QString* path) {
    if (key == HKEY_CLASSES_ROOT) {
        path->clear();
        return true;
    }
    const auto it = g_handles.find(key);
    if (it == g_handles.end()) return false;
    *path = it->second.path;
    return true;
}

QString joinKey(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + u'\\' + b;
}

bool fits(const QString& text, int bufferSize) {
    return toAnsi(text).size() + 1 <= bufferSize;
}

// ---- our package of reassigned extensions ----

QString packagePath() {
    return userMimeDir() + QStringLiteral("/packages/") + kPackageName;
}

} // namespace

TypeComments readTypeComments(const QByteArray& bytes) {
    TypeComments comments;
    QXmlStreamReader xml(bytes);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("mime-type")) continue; // step inside
        if (xml.name() != QLatin1String("comment")) {
            xml.skipCurrentElement();
            continue;
        }
        const QString lang = xml.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString text = xml.readElementText().trimmed();
        if (lang == QLatin1String("ja") || lang.startsWith(QLatin1String("ja_"))) {
            comments.japanese = text;
            break;
        }
        if (lang.isEmpty() && comments.plain.isEmpty()) comments.plain = text;
    }
    return comments;
}

bool readPackage(const QByteArray& bytes, QMap<QString, QString>* out) {
    if (bytes.isEmpty()) return true;
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("mime-info")) return false;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("mime-type")) return false;
        const QString type = xml.attributes().value(QStringLiteral("type")).toString().toLower();
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("glob")) return false;
            const QString ext = extensionOfGlob(xml.attributes().value(QStringLiteral("pattern")).toString());
            if (ext.isEmpty() || type.isEmpty()) return false;
            out->insert(ext, type);
            xml.skipCurrentElement();
        }
    }
    return !xml.hasError();
}

QByteArray writePackage(const QMap<QString, QString>& map) {
    QMap<QString, QStringList> byType;
    for (auto it = map.begin(); it != map.end(); ++it)
        byType[it.value()] << it.key();
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeComment(QStringLiteral(" File types reassigned with ぬもZelnori "));
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(kMimeNamespace);
    for (auto it = byType.begin(); it != byType.end(); ++it) {
        xml.writeStartElement(QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), it.key());
        for (const QString& ext : it.value()) {
            xml.writeEmptyElement(QStringLiteral("glob"));
            xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*") + ext);
            xml.writeAttribute(QStringLiteral("weight"), QString::number(kOverrideWeight));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

namespace {

bool putPackage(const QByteArray& bytes) {
    try {
        if (bytes.isEmpty()) return !QFile::exists(packagePath()) || QFile::remove(packagePath());
        if (!QDir().mkpath(QFileInfo(packagePath()).absolutePath())) return false;
        writeFileAtomic(windowsPath(packagePath()), bytes, LinkUse::Follow);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

// Rebuilds the user's compiled database without waiting for it; `done` gets whether it worked,
// on the interface thread. A tool that hangs is ended after two minutes.
int g_rebuilding = 0;

void rebuildUserDatabase(std::function<void(bool ok)> done) {
    ++g_rebuilding;
    auto* p = new QProcess;
    auto* limit = new QTimer(p);
    limit->setSingleShot(true);
    auto told = std::make_shared<bool>(false);
    auto finish =
        std::make_shared<std::function<void(bool)>>([p, limit, told, done = std::move(done)](bool ok) {
            if (*told) return;
            *told = true;
            limit->stop();
            p->disconnect();
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
            } else {
                p->deleteLater();
            }
            // Told through the event loop, however early the end came.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done, ok] {
                    --g_rebuilding;
                    if (done) done(ok);
                },
                Qt::QueuedConnection);
        });
    QObject::connect(p, &QProcess::finished, p, [finish](int code, QProcess::ExitStatus status) {
        (*finish)(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [finish](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) (*finish)(false);
    });
    QObject::connect(limit, &QTimer::timeout, p, [finish] { (*finish)(false); });
    p->setStandardInputFile(QProcess::nullDevice());
    limit->start(120000);
    p->start(QStringLiteral("update-mime-database"), {userMimeDir()});
}

bool isExtensionKey(const QString& key) {
    return key.size() >= 2 && key.startsWith(u'.') && !extensionOfGlob(u'*' + key).isEmpty();
}

} // namespace

bool catchUpTypeDatabase(const std::function<void(bool ok)>& done) {
    const QString host = packagePath();
    // What a write of the package cut short left beside it.
    removeStaleSaves(windowsPath(host));
    const QByteArray packages = QFile::encodeName(QFileInfo(host).absolutePath());
    // The tool writes each file of the database under ".new" and renames it, "version" last.
    const QByteArray built = QFile::encodeName(userMimeDir() + QStringLiteral("/version"));
    struct stat p {
    }, f{}, g{};
    if (::stat(packages.constData(), &p) != 0) return false;
    auto later = [](const struct stat& a, const struct stat& b) {
        return a.st_mtim.tv_sec > b.st_mtim.tv_sec ||
               (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec > b.st_mtim.tv_nsec);
    };
    // The packages folder changes with every write and every removal of our package, the
    // package itself with a write in place; a database whose last file was written after them is
    // built from them. The same time (a coarse clock) counts as older.
    if (::stat(QFile::encodeName(host).constData(), &f) == 0 && later(f, p)) p = f;
    if (::stat(built.constData(), &g) == 0 && later(g, p)) return false;
    rebuildUserDatabase([done](bool ok) {
        forgetCatalogue();
        if (done) done(ok);
    });
    return true;
}

bool typeDatabaseRebuilding() {
    return g_rebuilding > 0;
}

QString typeForFileName(const QString& name) {
    return typeByName(catalogue(), name);
}

QString userMimeDir() {
    return QFile::decodeName(g_get_user_data_dir()) + QStringLiteral("/mime");
}

void setSystemMimeDirs(const QStringList& dirs) {
    g_systemOverride = dirs;
    forgetCatalogue();
}

long RegOpenKey(HKEY key, const QString& subKey, HKEY* result) {
    QString base;
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    if (!pathOf(key, &base)) return ERROR_INVALID_HANDLE;
    const QString path = joinKey(base, subKey);
    const Key k = lookUp(path);
    if (!k.exists) return ERROR_FILE_NOT_FOUND;
    const HKEY h = g_nextHandle++;
    g_handles[h] = Handle{path, k.children};
    *result = h;
    return ERROR_SUCCESS;
}

long RegEnumKey(HKEY key, quint32 index, QString* name, int bufferSize) {
    if (name) name->clear();
    const QStringList* children = nullptr;
    if (key == HKEY_CLASSES_ROOT) {
        if (index == 0 || g_rootEnumeration.isEmpty()) g_rootEnumeration = catalogue().rootKeys;
        children = &g_rootEnumeration;
    } else {
        const auto it = g_handles.find(key);
        if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
        children = &it->second.children;
    }
    if (index >= quint32(children->size())) return ERROR_NO_MORE_ITEMS;
    const QString& n = (*children)[qsizetype(index)];
    if (!fits(n, bufferSize)) return ERROR_MORE_DATA;
    if (name) *name = n;
    return ERROR_SUCCESS;
}

long RegQueryValue(HKEY key, const QString& subKey, QString* value, int bufferSize) {
    if (value) value->clear();
    QString base;
    if (!pathOf(key, &base)) return ERROR_INVALID_HANDLE;
    const Key k = lookUp(joinKey(base, subKey));
    if (!k.exists) return ERROR_FILE_NOT_FOUND;
    if (!fits(k.value, bufferSize)) return ERROR_MORE_DATA;
    if (value) *value = k.value;
    return ERROR_SUCCESS;
}

long RegSetValue(HKEY key, const QString& subKey, int type, const QString& value,
                 const std::function<void(long result)>& rebuilt) {
    QString base;
    if (!pathOf(key, &base)) return ERROR_INVALID_HANDLE;
    if (type != REG_SZ) return ERROR_INVALID_PARAMETER;
    const QString path = joinKey(base, subKey);
    if (!isExtensionKey(path)) return ERROR_ACCESS_DENIED;
    const QString ext = path.toLower();
    const QString cls = value.trimmed().toLower();
    if (!cls.isEmpty() && !catalogue().types.contains(cls)) return ERROR_INVALID_PARAMETER;

    QByteArray before;
    if (QFile::exists(packagePath())) {
        const std::optional<QByteArray> read = readXmlFile(packagePath());
        if (!read || read->isEmpty()) return ERROR_BADDB;
        before = *read;
    }
    QMap<QString, QString> map;
    if (!readPackage(before, &map)) return ERROR_BADDB;
    if (cls.isEmpty())
        map.remove(ext);
    else
        map[ext] = cls;
    const QByteArray after = map.isEmpty() ? QByteArray() : writePackage(map);
    if (!putPackage(after)) return ERROR_CANTWRITE;
    rebuildUserDatabase([before, after, rebuilt](bool ok) {
        if (!ok) {
            // Nothing half done: the package goes back to what it was, unless a later change
            // has written it since.
            const QByteArray now = readXmlFile(packagePath()).value_or(QByteArray());
            if (now == after) putPackage(before);
        }
        forgetCatalogue();
        if (rebuilt) rebuilt(ok ? ERROR_SUCCESS : ERROR_CANTWRITE);
    });
    return ERROR_SUCCESS;
}

long RegSetValue(HKEY key, const QString& subKey, int type, const QString& value) {
    return RegSetValue(key, subKey, type, value, nullptr);
}

long RegCloseKey(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
    return g_handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // namespace plat
