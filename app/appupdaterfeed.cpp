// The reader of the update feed's "version.json" and the check that its files
// stay inside the folders they are written to.

#include "app/appupdater.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace crv::autoupdate {
namespace {

// The largest accepted size is 1073741823 bytes, one less than 1 GiB.
constexpr qint64 kMaxFileSize = 0x3FFFFFFF;

// Feed permissions never grant more than rwxr-xr-x.
constexpr qint32 kPermissionMask =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Anything but four elements leaves every field at -1, which isSetVersion later refuses, so a
// wrong length needs no error path of its own.
AppVersion readVersion(const QJsonArray& array)
{
    AppVersion version;
    if (array.size() != 4)
        return version;
    version.major = array.at(0).toInt();
    version.minor = array.at(1).toInt();
    version.patch = array.at(2).toInt();
    version.build = array.at(3).toInt();
    return version;
}

// One negative field is enough to refuse the version; the -1 defaults of an unset AppVersion fail
// here.
bool isSetVersion(const AppVersion& v)
{
    return v.major >= 0 && v.minor >= 0 && v.patch >= 0 && v.build >= 0;
}

// NUL, line breaks and the other control characters: no file name of a
// release has them, and in a log line they would forge lines of their own.
bool hasControl(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// The backslash is refused along with the slash because Windows takes both as folder separators,
// and the name is later appended to a folder as it stands.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !hasControl(name);
}

// "/" or "/a/b/": no empty, "." or ".." folder.
bool isRelativeFolder(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || !path.endsWith(QLatin1Char('/')))
        return false;
    // A lone "/" passes both tests above with the same character and has no segments. It must
    // leave here, since the split below would yield one empty segment and refuse it.
    if (path.size() == 1)
        return true;
    // Cutting the outer slashes first keeps them from producing empty segments: "/a/b/" becomes
    // "a/b" and splits into "a" and "b", while "/a//b/" still shows an empty middle segment and is
    // refused.
    const QStringList segments = path.mid(1, path.size() - 2).split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
            hasControl(segment))
            return false;
    }
    return true;
}

// Compares cleaned path texts only; the disk is not consulted and links are not resolved. The
// slash added to the base keeps "/opt/app2/x" from counting as inside "/opt/app", and the root
// itself is not inside itself.
bool isInside(const QString& root, const QString& target)
{
    const QString base = QDir::cleanPath(root);
    const QString cleaned = QDir::cleanPath(target);
    return cleaned.startsWith(base + QLatin1Char('/')) && cleaned.size() > base.size() + 1;
}

// Fills the file before the last checks, so after a false result it may hold refused values and
// must be dropped, as fromJson does by returning at once.
bool readFile(const QJsonValue& value, UpdateFile& file)
{
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue path = object.value(QLatin1String("path"));
    const QJsonValue checksum = object.value(QLatin1String("checksum"));
    if (!name.isString() || !path.isString() || !checksum.isString())
        return false;
    // Both keys must be present, whatever their type; the conversions below turn a value they
    // cannot read into 0.
    if (!object.contains(QLatin1String("size")) || !object.contains(QLatin1String("permissions")))
        return false;

    file.name = name.toString();
    file.path = path.toString();
    file.checksum = checksum.toString();
    // Going through QVariant also accepts a size written as a string of digits.
    file.size = object.value(QLatin1String("size")).toVariant().toLongLong();
    file.permissions = object.value(QLatin1String("permissions")).toInt() & kPermissionMask;

    // The unsigned comparison covers both ends of the range: a size of -1 turns into
    // 18446744073709551615 and fails the same test as one that is too large.
    if (file.checksum.isEmpty() || quint64(file.size) > quint64(kMaxFileSize))
        return false;
    return isPlainName(file.name) && isRelativeFolder(file.path);
}

}  // namespace

QString AppVersion::toString() const
{
    return QStringLiteral("%1.%2.%3 (%4)").arg(major).arg(minor).arg(patch).arg(build);
}

QString AppVersion::folderName() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(patch).arg(build);
}

void UpdateInfo::clear()
{
    version = AppVersion();
    backCompatibility = AppVersion();
    files.clear();
    isMandatory = false;
}

// Clearing first keeps nothing of an earlier feed. A failure further down can leave the versions
// and some files filled in, so the contents count only when the result is true.
bool UpdateInfo::fromJson(const QByteArray& body)
{
    clear();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    const QJsonObject root = document.object();

    const QJsonValue versionValue = root.value(QLatin1String("version"));
    const QJsonValue backValue = root.value(QLatin1String("backCompatibility"));
    const QJsonValue filesValue = root.value(QLatin1String("files"));
    if (!versionValue.isArray() || !backValue.isArray() || !filesValue.isArray())
        return false;

    version = readVersion(versionValue.toArray());
    backCompatibility = readVersion(backValue.toArray());
    // The flag is optional: when it is missing or not a boolean, the update is not mandatory.
    const QJsonValue mandatory = root.value(QLatin1String("isMandatory"));
    isMandatory = mandatory.isBool() && mandatory.toBool();
    if (!isSetVersion(version) || !isSetVersion(backCompatibility))
        return false;

    // One refused entry refuses the whole feed, so a release is never taken in part. An empty
    // array is accepted.
    for (const QJsonValue& value : filesValue.toArray()) {
        UpdateFile file;
        if (!readFile(value, file))
            return false;
        files.append(file);
    }
    return true;
}

// Repeats the containment test on the joined paths with the real folders. No separator is inserted
// because file.path starts and ends with a slash: "/opt/app" + "/lib/" + "a.so" gives
// "/opt/app/lib/a.so". A feed without files passes.
bool feedFilesInside(const UpdateInfo& info, const QString& installRoot, const QString& downloads)
{
    for (const UpdateFile& file : info.files) {
        if (!isInside(installRoot, installRoot + file.path + file.name) ||
            !isInside(downloads, downloads + file.path + file.name))
            return false;
    }
    return true;
}

}  // namespace crv::autoupdate
