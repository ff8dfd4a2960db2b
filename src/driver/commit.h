// The install's commit in the target directory: the 19 files staged in
// full and put on the disk, then put in place under a record that lets the
// next run finish what a crash interrupted.
//
// The record, .tw-commit (hidden from directory searches), holds one line:
// the release and the mode ("1.52 upgrade" or "1.52 fresh"). It is on the
// disk before the first change to the installation and removed after the
// last, so a run that ends in between, however it ends, leaves it behind;
// the next run into the directory finds it and does the whole commit again
// from its own payload, to the same result.
#pragma once

inline constexpr char kRecordName[] = ".tw-commit";

// Reads the record an interrupted run left in the current directory. When
// there is one, this run completes that install: ResumedRun is set and
// InstallMode is the record's. A record that could not be read ends the run
// ("Unable to read .tw-commit", exit code 200).
void ResumeInterruptedInstall();

// Makes the record without a name, stages the 19 entries, names the
// record, removes the old program files on an upgrade and renames each
// staged file over its name; every change on the disk before it returns.
// An upgrade whose new files fit only once the old ones are gone removes
// them first, under the record, whose room was taken before the disk
// filled; an old file that cannot be deleted stays. A failure writes
// "Unable to write NAME" (or "Unable to read DIR", see FailReadingTarget)
// and ends the run with exit code 200.
void InstallRelease();

// A search or lookup in the target that could not read it: the run ends
// with "Unable to read DIR" and exit code 200, the record kept for the next
// run. Nothing the directory may hold is taken for absent.
[[noreturn]] void FailReadingTarget();

// Removes the record: the last change of a complete install.
void CloseInstall();
