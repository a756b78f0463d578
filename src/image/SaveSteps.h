#pragma once
// The file system's steps of a safe save, one set for each system; SafeSave.cpp makes
// the save from them. A step that can fail returns 0 or the errno of what failed.

#include <cstdio>
#include <string>

namespace tavlik {

struct PathParts;

struct TemporaryFile {
    std::FILE* Stream = nullptr; // null, with errno, when none could be made
    std::string Path;
};

// A new, empty file in folder that nobody else has opened, open for writing, with the
// rights a new file gets there. A short name of its own, so a long target name fits.
TemporaryFile MakeTemporary(const std::string& folder);

// After a flush: the data on the disk before a name points at them.
int SyncToDisk(std::FILE* stream);

// Moves without replacing what has the name (EEXIST then), or replacing a file there.
int MoveWithoutReplacing(const std::string& from, const std::string& to);
int MoveReplacing(const std::string& from, const std::string& to);

void RemoveFile(const std::string& path);

// The new name survives a crash too, where the system needs telling; nothing to report
// when it cannot.
void SyncFolder(const std::string& folder);

// What has a name now. A link counts as what it leads to, so that a link to a device,
// a pipe or a folder is none of a file; a dangling link counts as a file, since a save
// replaces the link itself and never writes what it leads to.
enum class NameHolder {
    Nothing,
    File,
    Folder,
    Other,   // a device, a pipe, a socket
    Unknown, // the system would not say
};
NameHolder WhatHoldsName(const std::string& path);

// The name is longer than the folder's file system takes.
bool NameTooLong(const PathParts& split, const std::string& path);

} // namespace tavlik
