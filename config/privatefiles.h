#pragma once

#include <QFileDevice>
#include <QString>

namespace crv::config {

// Owner-only modes of the storage folders (0700) and settings files (0600).
inline constexpr QFileDevice::Permissions kPrivateFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
inline constexpr QFileDevice::Permissions kPrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser;

// True when `path` is a folder, making it and any missing parents when it is
// not; every folder made here is owner-only from the start. An empty path is
// never made.
bool makePrivateFolder(const QString& path);

}  // namespace crv::config
