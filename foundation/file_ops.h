// File and folder operations on macro paths: free and total space, folder creation, deletion,
// and opening addresses with the desktop's opener.
#pragma once

#include <string>

namespace os {

// Octets free for this user on the volume that holds the path; 0 when it cannot be asked.
double free_disk_space(const std::wstring& path);
// Total octets of the volume that holds the path; 0 when it cannot be asked.
double disk_size(const std::wstring& path);
// Creates every missing folder of the path, outermost first; failures are ignored.
void create_directories(const std::wstring& path);
// Deletes the file; whether that worked is not reported.
void delete_file(const std::wstring& path);
// Hands the address (not expanded) to the desktop's opener; failure is not reported.
void open_url(const std::wstring& url);

}  // namespace os
