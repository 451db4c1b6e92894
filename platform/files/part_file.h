// A job's output file while it is being written: a hidden name beside the final one,
// ".<name>.<random>.part", whose file takes the final name only once it is whole and synced,
// through its descriptor (never by the working name, which another user of a shared folder may
// swap meanwhile). Each part is listed in a journal folder of the writing program and locked
// while its writer lives, so that a later run can remove exactly the parts a killed writer
// left, and nothing else.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Who makes the part: the PartFile itself, or its writer, which makes it under Path() with
// O_EXCL|O_NOFOLLOW and writes only through the descriptor that made it.
enum class PartMaker { kHere, kWriter };

class PartFile {
 public:
  // Picks the part's name for target and lists it in journalFolder (made 0700 when missing);
  // with kHere also makes the part (O_EXCL, mode 0644 before the umask). IsOpen() is false when
  // either cannot be made.
  PartFile(std::string target, std::string journalFolder, PartMaker maker = PartMaker::kHere);
  ~PartFile();  // discards the part unless it was committed
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool IsOpen() const { return fd_ >= 0 || awaitsWriter_; }
  // Where the writer writes. A part made here may be reopened, truncated or made anew by this
  // name; a part its writer makes is only ever written through the writer's own descriptor.
  const std::string& Path() const { return part_; }
  // A part made here: a write-only descriptor of the part, the part's own until Commit or
  // Discard (the writer never closes it). A writer that takes it writes only through it, and
  // Commit then names exactly that file; a write error that the writer's syncs took is still
  // reported by Commit's. -1 when the part is not open.
  int Descriptor();
  const std::string& Target() const { return target_; }
  // kWriter: takes (and locks) the file its writer has made under Path(). False, and the part
  // given up, when the name names no regular file of this user.
  bool Adopt();
  // Syncs the part and gives its file the target's name through its descriptor, replacing a
  // file there; the sync goes in bounded steps with between() called after each (a slow disk
  // never holds the caller in one long sync). The file named is the one opened at the start of
  // Commit (a part written through Descriptor() or adopted: that file), whatever its working
  // name names by then. False (the part gone; the target as it was, or gone when the naming
  // failed after the file it was to replace had been removed) when the part has vanished or is
  // empty, a part its writer made is no longer the file under its name, or a sync, close or the
  // naming fails.
  bool Commit(const std::function<void()>& between = {});
  // Removes the part and its journal entry; the target stays as it was.
  void Discard();

 private:
  void Forget();  // closes the lock and removes the journal entry
  int FileToName() const;  // a descriptor of the file Commit names, or -1

  std::string target_;
  std::string part_;
  std::string entry_;  // the journal entry naming the part
  int fd_ = -1;
  int writeFd_ = -1;           // handed out by Descriptor()
  bool awaitsWriter_ = false;  // kWriter, until Adopt
  bool adopted_ = false;       // the file behind fd_ was made by the writer
};

// True when name (without folder) has the form of a part: ".<something>.<6 characters>.part".
bool IsPartName(const std::string& name);

// Removes the parts listed in journalFolder whose writer has gone, with their entries; parts
// still held by a live writer stay. Only names of the form of a part are ever removed.
void RemoveAbandonedParts(const std::string& journalFolder);

}  // namespace platform
