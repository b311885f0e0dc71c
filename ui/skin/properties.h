// Skin properties: one loaded compiled skin with its language table. Typed lookups of a (form,
// control, key) triple with the caller's default, the form variant that fits the work area, the
// skin scale, and the check that a skin suits the device and the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/draw/color.h"
#include "ui/draw/cursor.h"
#include "ui/skin/skin_file.h"

namespace liba {
class StringTranslator;
}

namespace skinner {

class FontHandle;
class Picture;
class PropertiesImpl;

// The one object through which the rest of the system reads a skin. Every getter takes the form
// name, the control name (with an empty form name: a kind name), the key and the default, which
// comes back unchanged (unscaled, untranslated) when the property is absent. UI thread only.
class Properties {
 public:
  // How a new skin or language reaches the forms that use this property set: the form layer
  // gives an operation that reloads every live form using it, in form-list order. None: no form
  // is told.
  using FormsNotifier = std::function<void(Properties&)>;
  explicit Properties(FormsNotifier notifier = {});
  ~Properties();
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;

  int32_t get_int(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                  int32_t fallback) const;
  // The value times the skin scale (clamped to 32 bits).
  int32_t get_scaled_int(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                         int32_t fallback) const;
  // Scaled.
  Point get_point(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                  Point fallback) const;
  Color get_color(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                  Color fallback) const;
  // The text passed through translate: for texts shown to the user.
  std::wstring get_text(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                        std::wstring_view fallback) const;
  // The text as stored, never translated: for structural texts (kinds, actions, alignments,
  // anchors, "FormTemplate"), which a language file must not change.
  std::wstring get_string(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                          std::wstring_view fallback) const;
  // The cursor the stored text names; the default when it names none.
  Cursor get_cursor(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                    Cursor fallback) const;
  // The skin's picture with the record's corners (scaled) and stretch flag.
  Picture get_picture(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                      const Picture& fallback) const;
  FontHandle get_font(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                      const FontHandle& fallback) const;

  // The same on the form's own node (the variant chosen for the work area).
  int32_t get_form_int(std::wstring_view form, std::wstring_view key, int32_t fallback) const;
  Point get_form_point(std::wstring_view form, std::wstring_view key, Point fallback) const;
  Picture get_form_picture(std::wstring_view form, std::wstring_view key, const Picture& fallback) const;
  // The form's automatic controls: their number, and pair i as (control name, kind string).
  std::uint32_t get_control_count(std::wstring_view form) const;
  std::pair<std::wstring, std::wstring> get_control_entry(std::wstring_view form, std::uint32_t index) const;

  // The language text of id, or id itself / the fallback.
  std::wstring translate(const std::wstring& id) const;
  std::wstring translate(const std::wstring& id, const std::wstring& fallback) const;

  // Reads a new language table; only a table that was read replaces the old one. True when read.
  bool load_language(const std::wstring& path);
  // Reads the skin and puts it in place of the current one; true when it is valid. A skin that
  // fails to load while a valid one is in place is logged and refused, and the working skin stays;
  // with no valid skin yet it takes the place (so check_version answers false for it).
  bool load(const std::wstring& path, Point screen, Point work_area);
  // Whether the skin is valid, is named expected_name and suits the device and the screen.
  bool check_version(std::wstring_view expected_name, Point screen) const;
  const std::wstring& get_file_name() const;

  // For an owner whose form layer comes after this object: this set's notifier from now on.
  void set_forms_notifier(FormsNotifier notifier);
  void notify_forms();

  PropertiesImpl& impl() const { return *impl_; }

 private:
  std::uint32_t record(std::wstring_view form, std::wstring_view control, Table table,
                       std::wstring_view key) const;

  std::unique_ptr<PropertiesImpl> impl_;
  std::unique_ptr<liba::StringTranslator> translator_;
  FormsNotifier forms_notifier_;
};

}  // namespace skinner
