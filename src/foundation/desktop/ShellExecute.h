#pragma once
// Deleting the entry a row shows with or without the trash as one call, the texts of that call's result
// codes, and the rule for the web addresses the program hands to the browser.
//
// Result codes: 0 is success. A failure of this system is a negative number, -errno (its text
// comes from systemErrorText). Positive numbers are the file-operation codes of the table that
// resultCodeText knows; of them only kShUnexpectedFault is given out here. The two ranges
// never meet, so one text routine serves both.
#include "foundation/files/FileOperations.h"

#include <string>

class CheckedPath;

// The result of a deletion that met an unexpected fault (it went to the error report).
constexpr int kShUnexpectedFault = 0x402;
// The result of a deletion the user stopped: what was deleted is gone, the rest stays.
constexpr int kShCancelled = 0x75;

// Deletes the entry a row shows, as checked (CheckedPath), from the checked holding folder; refused
// with the check's text when it is not what the row shows. recycle: moves it to the trash, and when
// that cannot be done the entry stays where it is (never deleted instead). Without recycle it is
// deleted for good through directory descriptors: a symbolic link is removed itself, never
// followed, and a folder tree is never left for another mounted file system. errorText, when
// given, receives the full text of a failure (with the path), "" on success. progress is told of
// each entry and asked whether to stop: a folder deleted for good reports its tree deletion
// (kShCancelled when stopped; errorText then names what stayed before the stop), a folder moved
// to the trash the count of its size for the trash's cache (a stop there leaves the folder in the
// trash: success).
int deleteCheckedEntry(const CheckedPath& at, bool recycle, std::string* errorText = nullptr,
                       const DeletionProgress& progress = {});

// The English text of a result code. A negative code is -errno: systemErrorText's text, with
// withNumber "#errno - text". A code of the file-operation table gives its text, with withNumber
// the decimal code, " - " and the text; any other code "Unknown error.".
std::string resultCodeText(int code, bool withNumber);

// The rule of openWebAddress: "http://" goes in front of an address that begins with neither "http://"
// nor "https://" (compared without regard to case), also in the caller's variable. The result
// tells whether the address may go to the browser: not empty after the scheme and free of control
// characters. Whatever a text was, it comes out as an http or https address.
bool completeWebAddress(std::string& address);
