#pragma once
// CD audio by drive letter: one device per letter (A..Z), and the exports' selected drive.
// A drive is given as a text whose first character is its letter, in either case.
// Results: 0 done, -1 failed, unless said otherwise. Callers use it from one thread.
#include <cstdint>
#include <string>

namespace kom {

int ListCdDrives(std::string& text);  // "D#$#E"
int OpenCdDevice(const std::string& drive);
int CloseCdDevice(const std::string& drive);
int GetCdMode(const std::string& drive);  // 0 playing, 1 paused, 2 stopped, 3 door open
int GetTrackCount(const std::string& drive);
int GetCurrentTrack(const std::string& drive);
// "total#$#count#$#len1#$#len2..." in seconds; an unreadable length stays in its place as -1.
int GetTrackList(const std::string& drive, std::string& text);
int GetCurrentTrackLength(const std::string& drive);  // seconds
int GetTrackPosition(const std::string& drive, std::string& text);  // seconds into the track
int GetPositionInTrackMs(const std::string& drive, int track);
int GetPositionSeconds(const std::string& drive);
int PlayCd(const std::string& drive);
int GotoTrack(const std::string& drive, int track);
int StopCdTrack(const std::string& drive);
int SeekCd(const std::string& drive, int64_t position_ms);
int SeekInTrack(const std::string& drive, int track, int64_t offset_ms);
int SelectCdDrive(int track);
// The tray; a drive without one (a disc image) answers -1 and goes on as it was.
int OpenCdDoor(const std::string& drive);
int CloseCdDoor(const std::string& drive);
// Holds the drive where it plays; PlayCd goes on from there.
int PauseCd(const std::string& drive);
// The start of the track after or before the current one, playing on when the drive plays;
// -1 past the last or before the first track.
int NextCdTrack(const std::string& drive);
int PreviousCdTrack(const std::string& drive);
// Moves by `offset_ms` (negative: back) from the current position, within the disc.
int MoveCd(const std::string& drive, int64_t offset_ms);

// After a duration query: closes the selected drive's device and forgets the selection (the
// letter stays, so the next export selects again).
void ReleaseCdSelection();

}  // namespace kom
