// Settings.xml: reading and writing the settings and the viewer's choices.
#include "model/settings.h"

#include "model/document.h"

void Settings::read(const XmlNode& element) {
  std::wstring text;
  if (xml_get_attribute(element, L"language", text) && !text.empty()) language = text;
  int value = unit_system;
  if (xml_get_int(element, L"unit_system", value)) unit_system = (value >= 0 && value <= 2) ? value : 0;
}

void Settings::write(const XmlNode& element) const {
  xml_set_attribute(element, L"language", language);
  xml_set_int(element, L"unit_system", unit_system);
}

void Document::load_settings() {
  XmlNode root = xml_find_child(xml_load(kSettingsPath), L"Morlenta");
  settings.read(xml_find_child(root, L"Settings"));
  XmlNode view = xml_find_child(root, L"View");
  xml_get_bool(view, L"view_icons", view_icons);
  xml_get_int(view, L"view_mode", view_mode);
  const std::wstring language_file = L"%app_path%/" + settings.language + L".lng";
  main_properties_.load_language(language_file);
  dialog_properties_.load_language(language_file);
}

void Document::save_settings() const {
  XmlNode document = xml_new_document();
  XmlNode root = xml_append_element(document, L"Morlenta");
  settings.write(xml_append_element(root, L"Settings"));
  xml_append_element(root, L"View");
  XmlNode view = xml_find_child(root, L"View");
  xml_set_bool(view, L"view_icons", view_icons);
  xml_set_int(view, L"view_mode", view_mode);
  // Through the safe replace: a failed write keeps the old file.
  xml_save(document, kSettingsPath);
}
