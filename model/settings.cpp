// Settings.xml: reading and writing the settings and the viewer's choices.
#include "model/settings.h"

#include "foundation/file_ops.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "model/document.h"

bool is_plain_language_name(const std::wstring& name) {
  if (name.empty() || name.size() > 64 || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c < 0x20 || c == L'/' || c == L'\\' || c == L'%' || c == L':') return false;
  return name.find(L"..") == std::wstring::npos;
}

void Settings::read(const XmlNode& element) {
  std::wstring text;
  if (xml_get_attribute(element, L"language", text) && !text.empty()) {
    if (is_plain_language_name(text))
      language = text;
    else
      log_stream() << L"Settings: the language name \"" << text << L"\" is not a file name, ignored\n";
  }
  int value = unit_system;
  if (xml_get_int(element, L"unit_system", value)) unit_system = (value >= 0 && value <= 2) ? value : 0;
}

void Settings::write(const XmlNode& element) const {
  xml_set_attribute(element, L"language", language);
  xml_set_int(element, L"unit_system", unit_system);
}

void Document::load_settings() {
  XmlNode loaded = xml_load(kSettingsPath, kMaxSettingsFileSize);
  if (!loaded && os::FileInfo(kSettingsPath).exists())
    log_stream() << L"Document::load_settings: " << os::path_expand(kSettingsPath)
                 << L" is damaged or larger than a settings file can be, the defaults are used\n";
  XmlNode root = xml_find_child(loaded, L"Morlenta");
  settings.read(xml_find_child(root, L"Settings"));
  XmlNode view = xml_find_child(root, L"View");
  xml_get_bool(view, L"view_icons", view_icons);
  int mode = view_mode;
  if (xml_get_int(view, L"view_mode", mode)) view_mode = (mode == 0 || mode == 1) ? mode : 0;
  const std::wstring language_file = L"%app_path%/" + settings.language + L".lng";
  main_properties_.load_language(language_file);
  dialog_properties_.load_language(language_file);
}

bool Document::save_settings() const {
  XmlNode document = xml_new_document();
  XmlNode root = xml_append_element(document, L"Morlenta");
  settings.write(xml_append_element(root, L"Settings"));
  xml_append_element(root, L"View");
  XmlNode view = xml_find_child(root, L"View");
  xml_set_bool(view, L"view_icons", view_icons);
  xml_set_int(view, L"view_mode", view_mode);
  // A file that cannot be read holds the user's settings all the same: it is kept beside the new
  // one rather than replaced by the defaults.
  if (os::FileInfo(kSettingsPath).exists() && !xml_load(kSettingsPath, kMaxSettingsFileSize)) {
    const std::wstring kept = os::keep_aside(kSettingsPath);
    if (!kept.empty())
      log_stream() << L"Document::save_settings: the damaged " << os::path_expand(kSettingsPath) << L" kept as "
                   << os::path_expand(kept) << L"\n";
    else {
      log_stream() << L"Document::save_settings: the damaged settings file could not be kept, not replaced\n";
      note_write(Writes::settings, false, kSettingsPath);
      return false;
    }
  }
  // Through the safe replace: a failed write keeps the old file. The folder may have gone, or
  // have been unusable at an earlier save.
  os::create_directories(os::path_directory(kSettingsPath));
  const bool saved = xml_save(document, kSettingsPath);
  note_write(Writes::settings, saved, kSettingsPath);
  return saved;
}
