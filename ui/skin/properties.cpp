// Skin properties: loading, scale choice, form variants, cached node lookups, typed getters.
#include "ui/skin/properties.h"

#include <algorithm>
#include <limits>

#include "foundation/log.h"
#include "foundation/report.h"
#include "foundation/translator.h"
#include "ui/device.h"
#include "ui/skin/properties_impl.h"

namespace skinner {

namespace {

// Loads a skin file with its pictures and fonts at one scale and answers typed property lookups by
// form, control and key. Properties is the front: a getter asks PropertiesImpl for a node, then
// reads the key's record from that node, and the caller's fallback covers a missing record. Node
// and record number 0 means "none" throughout. The last form, control and kind found are cached,
// so even the const getters change state inside PropertiesImpl. Loading a new skin replaces that
// object, caches included, and then notifies the forms.
void log_line(std::wstring_view line) {
  log_stream() << std::wstring(line);
}

std::wstring point_text(Point p) {
  std::wstring text;
  write_point(text, p);
  return text;
}

}  // namespace

// ---- PropertiesImpl ---------------------------------------------------------------------------

PropertiesImpl::PropertiesImpl(const std::wstring& path, Point screen, Point work_area)
    : work_area_(work_area), screen_(screen), path_(path) {
  // A zero work area means the caller gave none, so the device is asked. This must be settled
  // before any form lookup, because variants are measured against it.
  if (work_area_ == Point{}) work_area_ = get_work_area(false).size;
  write_node_size_lines(log_line);
  file_ = read_skin_file(path, log_line);
  if (!file_.is_valid()) return;
  // The scale must be known before the loops below, since pictures and fonts are created for it.
  // No name is expected here; check_version does that comparison later.
  scale_ = choose_scale(file_, L"", screen).scale;

  // Pictures are stored in stem order because picture records refer to them by index. One failed
  // picture invalidates the whole skin, so a valid skin has no gaps that would shift the indexes.
  for (const std::wstring& stem : file_.picture_stems()) {
    Picture picture(path, stem, false, scale_);
    const PictureBitmap* bitmap = picture.get_bitmap();
    if (!bitmap || !bitmap->is_loaded()) {
      log_stream() << (L"PropertiesImpl::PropertiesImpl picture failed to load {" + stem + L"}\n");
      file_.invalidate();
      pictures_.clear();
      return;
    }
    pictures_.push_back(picture);
  }
  for (const std::wstring& description : file_.font_descriptions()) {
    FontSpec spec(scale_);
    spec.parse(description);  // a description that stops early keeps what it gave
    fonts_.emplace_back(spec);
  }
}

// Looks for one letter anywhere in the text: S on a Smartphone, P otherwise. "SP" fits both, "P"
// is refused on a Smartphone, and an empty text fits every device.
bool PropertiesImpl::fits_device(std::wstring_view devices) {
  if (devices.empty()) return true;
  return devices.find(static_capability_is_smartphone() ? L'S' : L'P') != std::wstring_view::npos;
}

// Picks the design resolution and scale, 1 or 2, that leave the least of the screen unused. The
// cost is unused width times H plus unused height, so width weighs far more. On 480 x 640 a 240 x
// 320 design costs 240 * 640 + 320 = 153920 at scale 1 and 0 at scale 2, so scale 2 wins.
ScaleChoice PropertiesImpl::choose_scale(const SkinFile& file, std::wstring_view expected_name,
                                         Point screen) {
  ScaleChoice choice;
  if (!file.is_valid() || !fits_device(file.devices())) return choice;
  if (!expected_name.empty() && file.name() != expected_name) return choice;
  // Without a screen size there is nothing to fit: passing the file, device and name tests is
  // enough, and the scale keeps its default.
  if (screen.x == 0 && screen.y == 0) {
    choice.found = true;
    return choice;
  }
  // 64-bit: the products of 32-bit sizes do not fit in 32 bits. A product that does not fit in 64
  // bits either is no candidate (it is far above the cost of doing nothing).
  const int64_t W = screen.x, H = screen.y;
  // This is exactly the cost of a 0 x 0 resolution, W * H + H. As a candidate must be strictly
  // cheaper, an empty slot cannot win.
  int64_t best = (W + 1) * H;
  for (int64_t s = 1; s <= 2; ++s) {
    for (int i = 0; i < 32; ++i) {
      DesignResolution r = file.resolution(i);
      int64_t a = 0, b = H - s * r.height, cost = 0;
      if (__builtin_mul_overflow(W - s * r.width, H, &a) || __builtin_add_overflow(a, b, &cost)) continue;
      // A negative remainder means the scaled design is larger than the screen. On equal cost the
      // earlier candidate stays, so scale 1 is preferred to scale 2.
      if (a < 0 || b < 0 || cost >= best) continue;
      best = cost;
      choice = {true, static_cast<int32_t>(s), {r.width, r.height}};
    }
  }
  return choice;
}

// Finds the best variant of a form and remembers it under the requested name, not the variant's
// own. A new name also drops the cached control, which belongs to the old form's tree. A failed
// search leaves form_name_ empty, so asking again repeats the search and refills the trace.
std::uint32_t PropertiesImpl::select_form(std::wstring_view name) {
  if (name == form_name_) return form_node_;
  form_node_ = control_node_ = 0;
  form_name_.clear();
  control_name_.clear();
  if (name.empty()) return 0;
  variant_trace_.clear();
  Point best;
  choose_form_variant(name, best);
  if (form_node_) form_name_ = name;
  return form_node_;
}

// Pre-order over the whole forms tree: every node whose name starts with the form name is a
// candidate, and each candidate leaves a line in the trace.
void PropertiesImpl::choose_form_variant(std::wstring_view name, Point& best) {
  std::vector<std::uint32_t> pending;
  if (std::uint32_t root = file_.forms_root()) pending.push_back(root);
  while (!pending.empty()) {
    std::uint32_t node = pending.back();
    pending.pop_back();
    std::wstring node_name = file_.node_name(node);
    if (file_.node_name_starts_with(node, name)) {
      Point size = node_point(node, L"Size", {});
      // The devices text says which device a variant is for: structural, never translated.
      std::wstring devices = node_string(node, L"Devices", L"");
      int32_t fullscreen = node_int(node, L"Fullscreen", 0);
      variant_trace_ += L"+" + node_name + L" Size=" + point_text(size) + L" Devices=" + devices;
      // A fullscreen variant may use the whole screen; others must fit the work area.
      Point target = fullscreen != 0 ? screen_ : work_area_;
      if (fits_device(devices)) {
        variant_trace_ += L" good_for_device";
        // The widest fitting variant wins, then the tallest, and of two equal sizes the later one.
        // In a 240 x 268 area, 240 x 268 beats 240 x 200 and 176 x 220, while 320 x 240 is too
        // wide. Sizes are already scaled here. A variant without a Size counts as 0 x 0 and is
        // taken if no larger one fits.
        if (size.x <= target.x && size.y <= target.y &&
            (size.x > best.x || (size.x == best.x && size.y >= best.y))) {
          form_node_ = node;
          best = size;
        }
      }
      variant_trace_ += L"\n";
    } else {
      variant_trace_ += L"-" + node_name + L"\n";
    }
    // The right child is pushed first so that the left one is popped first; this order decides
    // which of two equal variants comes later.
    if (std::uint32_t right = file_.right_child(node)) pending.push_back(right);
    if (std::uint32_t left = file_.left_child(node)) pending.push_back(left);
  }
}

// Comparing the control name alone is enough for the cache, because select_form has already
// cleared it if the form changed. A miss leaves the previous control cached.
std::uint32_t PropertiesImpl::select_control(std::wstring_view form, std::wstring_view control) {
  std::uint32_t form_node = select_form(form);
  if (!form_node) return 0;
  if (control == control_name_ && control_node_) return control_node_;
  std::uint32_t node = file_.find_in_tree(file_.controls_root(form_node), control);
  if (node) {
    control_node_ = node;
    control_name_ = control;
  }
  return node;
}

// Kinds do not belong to a form, so this cache survives a change of form.
std::uint32_t PropertiesImpl::find_kind(std::wstring_view name) {
  if (name == kind_name_) return kind_node_;
  std::uint32_t node = file_.find_in_tree(file_.kinds_root(), name);
  if (node) {
    kind_node_ = node;
    kind_name_ = name;
  }
  return node;
}

// With a form name the control is looked up in that form; without one, the control name is taken
// as the name of a kind. An empty kind name that finds nothing is not reported: it gives 0, and
// the getters then return their fallbacks.
std::uint32_t PropertiesImpl::node_for(std::wstring_view form, std::wstring_view control) {
  if (!is_valid()) report_no_skin();
  if (!form.empty()) {
    if (std::uint32_t node = select_control(form, control)) return node;
    report_no_control(form, control);
  }
  if (std::uint32_t node = find_kind(control)) return node;
  if (!control.empty()) report_no_kind(control);
  return 0;
}

// No value is returned after report_no_form, so that call must not come back.
std::uint32_t PropertiesImpl::form_node_for(std::wstring_view form) {
  if (!is_valid()) report_no_skin();
  if (std::uint32_t node = select_form(form)) return node;
  report_no_form(form);
}

void PropertiesImpl::report_no_skin() const {
  report(L"report_no_skin", L"Skin file {" + path_ + L"} was invalid, but no check_version performed");
}

void PropertiesImpl::report_no_kind(std::wstring_view kind) const {
  report(L"report_no_form", L"Skin file {" + path_ + L"} has no kind {" + std::wstring(kind) + L"}");
}

// The list is the trace of the latest variant search, so the report has to follow the search
// before another form is selected. Lines with + are nodes whose name matched, with their size and
// devices; lines with - did not match.
void PropertiesImpl::report_no_form(std::wstring_view form) const {
  report(L"report_no_form", L"Skin file {" + path_ + L"} has no form {" + std::wstring(form) +
                                L"} for workarea_size=" + point_text(work_area_) + L". list of all forms:\n" +
                                variant_trace_);
}

void PropertiesImpl::report_no_control(std::wstring_view form, std::wstring_view control) const {
  report(L"report_no_control", L"Skin file {" + path_ + L"} form {" + std::wstring(form) +
                                   L"} has no control {" + std::wstring(control) + L"}");
}

// Accepting node 0 lets callers pass a failed lookup straight on and end up at their fallback.
std::uint32_t PropertiesImpl::property(std::uint32_t node, Table table, std::wstring_view key) const {
  return node ? file_.find_property(node, table, key) : 0;
}

int32_t PropertiesImpl::node_int(std::uint32_t node, std::wstring_view key, int32_t fallback) const {
  std::uint32_t r = property(node, Table::integer, key);
  return r ? file_.integer_record(r).value : fallback;
}

// Points from the file are in design units and get scaled; the fallback is returned as given, so
// it must already be in screen pixels.
Point PropertiesImpl::node_point(std::uint32_t node, std::wstring_view key, Point fallback) const {
  std::uint32_t r = property(node, Table::point, key);
  if (!r) return fallback;
  PointNode p = file_.point_record(r);
  return scale_point({p.x, p.y}, scale_);
}

std::wstring PropertiesImpl::node_string(std::uint32_t node, std::wstring_view key,
                                         std::wstring_view fallback) const {
  std::uint32_t r = property(node, Table::string, key);
  return r ? file_.text_at(file_.string_record(r).value) : std::wstring(fallback);
}

Picture PropertiesImpl::node_picture(std::uint32_t node, std::wstring_view key,
                                     const Picture& fallback) const {
  std::uint32_t r = property(node, Table::picture, key);
  if (!r) return fallback;
  PictureNode p = file_.picture_record(r);
  // Validation keeps the index inside the stem list, and a valid skin has every stem loaded.
  if (p.index >= pictures_.size()) return fallback;
  // The record's origins and ends are set on a local Picture, not on the element of pictures_,
  // since several records may name the same index.
  Picture picture = pictures_[p.index];
  picture.set_source_origin(scale_point({p.source_origin_x, p.source_origin_y}, scale_));
  picture.set_inner_origin(scale_point({p.inner_origin_x, p.inner_origin_y}, scale_));
  picture.set_inner_end(scale_point({p.inner_end_x, p.inner_end_y}, scale_));
  picture.set_source_end(scale_point({p.source_end_x, p.source_end_y}, scale_));
  picture.set_stretch(p.stretch != 0);
  return picture;
}

// ---- Properties -------------------------------------------------------------------------------

Properties::Properties(FormsNotifier notifier)
    : impl_(std::make_unique<PropertiesImpl>()),
      translator_(std::make_unique<liba::StringTranslator>()),
      forms_notifier_(std::move(notifier)) {}

// The explicit resets fix the order, translator before skin, whatever order the members are
// declared in.
Properties::~Properties() {
  translator_.reset();
  impl_.reset();
}

std::uint32_t Properties::record(std::wstring_view form, std::wstring_view control, Table table,
                                 std::wstring_view key) const {
  return impl_->property(impl_->node_for(form, control), table, key);
}

int32_t Properties::get_int(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                            int32_t fallback) const {
  return impl_->node_int(impl_->node_for(form, control), key, fallback);
}

// The product is formed in 64 bits and clamped: 2000000000 at scale 2 becomes 2147483647 instead
// of wrapping to a negative number. The fallback is not scaled.
int32_t Properties::get_scaled_int(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                                   int32_t fallback) const {
  std::uint32_t r = record(form, control, Table::integer, key);
  if (!r) return fallback;
  int64_t value = int64_t{impl_->file().integer_record(r).value} * impl_->scale();
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

Point Properties::get_point(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                            Point fallback) const {
  return impl_->node_point(impl_->node_for(form, control), key, fallback);
}

Color Properties::get_color(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                            Color fallback) const {
  std::uint32_t r = record(form, control, Table::color, key);
  if (!r) return fallback;
  ColorNode c = impl_->file().color_record(r);
  return {c.red, c.green, c.blue, c.alpha};
}

// Text from the skin passes through the translator, while the fallback is returned untranslated.
// Use get_string for values that code compares or parses.
std::wstring Properties::get_text(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                                  std::wstring_view fallback) const {
  std::uint32_t r = record(form, control, Table::string, key);
  return r ? translate(impl_->file().text_at(impl_->file().string_record(r).value)) : std::wstring(fallback);
}

std::wstring Properties::get_string(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                                    std::wstring_view fallback) const {
  return impl_->node_string(impl_->node_for(form, control), key, fallback);
}

Cursor Properties::get_cursor(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                              Cursor fallback) const {
  std::uint32_t r = record(form, control, Table::string, key);
  if (!r) return fallback;
  // An unknown cursor name is treated like a missing property.
  Cursor cursor = Cursor::from_name(impl_->file().text_at(impl_->file().string_record(r).value));
  return cursor.empty() ? fallback : cursor;
}

Picture Properties::get_picture(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                                const Picture& fallback) const {
  return impl_->node_picture(impl_->node_for(form, control), key, fallback);
}

FontHandle Properties::get_font(std::wstring_view form, std::wstring_view control, std::wstring_view key,
                                const FontHandle& fallback) const {
  std::uint32_t r = record(form, control, Table::font, key);
  if (!r) return fallback;
  std::uint32_t index = impl_->file().font_record(r).index;
  // Validation keeps the index inside the description list, and every description has its font.
  return index < impl_->fonts().size() ? impl_->fonts()[index] : fallback;
}

// Form getters read the chosen variant's own node, so the answer can differ with the work area.
// Unlike a missing key, a missing form is reported and does not lead to the fallback.
int32_t Properties::get_form_int(std::wstring_view form, std::wstring_view key, int32_t fallback) const {
  return impl_->node_int(impl_->form_node_for(form), key, fallback);
}

Point Properties::get_form_point(std::wstring_view form, std::wstring_view key, Point fallback) const {
  return impl_->node_point(impl_->form_node_for(form), key, fallback);
}

Picture Properties::get_form_picture(std::wstring_view form, std::wstring_view key,
                                     const Picture& fallback) const {
  return impl_->node_picture(impl_->form_node_for(form), key, fallback);
}

std::uint32_t Properties::get_control_count(std::wstring_view form) const {
  return impl_->file().auto_control_count(impl_->form_node_for(form));
}

std::pair<std::wstring, std::wstring> Properties::get_control_entry(std::wstring_view form,
                                                                    std::uint32_t index) const {
  return impl_->file().auto_control(impl_->form_node_for(form), index);
}

std::wstring Properties::translate(const std::wstring& id) const {
  // The id doubles as the fallback, so a text without a translation shows as it is.
  return translator_->translate(id, id);
}

std::wstring Properties::translate(const std::wstring& id, const std::wstring& fallback) const {
  return translator_->translate(id, fallback);
}

// The file is read into a new translator first, so a failed load keeps the current language. The
// swap comes before the notification because forms may ask for texts while being notified.
bool Properties::load_language(const std::wstring& path) {
  auto fresh = std::make_unique<liba::StringTranslator>();
  if (!fresh->load(path)) return false;
  translator_ = std::move(fresh);
  notify_forms();
  return true;
}

bool Properties::load(const std::wstring& path, Point screen, Point work_area) {
  auto fresh = std::make_unique<PropertiesImpl>(path, screen, work_area);
  bool valid = fresh->is_valid();
  // Replacing a working skin by one that fails would end the program at the next lookup.
  if (!valid && impl_->is_valid()) {
    log_stream() << (L"Properties::load skin {" + path + L"} is invalid; the skin {" + impl_->path() +
                     L"} stays\n");
    return false;
  }
  // An invalid skin gets here too if the current one is invalid as well. It still replaces the old
  // one and the forms are notified, but the result is false.
  impl_ = std::move(fresh);
  notify_forms();
  return valid;
}

// Tests the skin already loaded, without reading the file again or changing its scale. A 0 x 0
// screen limits the test to validity, device and name; an empty name accepts any skin name.
bool Properties::check_version(std::wstring_view expected_name, Point screen) const {
  return PropertiesImpl::choose_scale(impl_->file(), expected_name, screen).found;
}

const std::wstring& Properties::get_file_name() const {
  return impl_->path();
}

void Properties::set_forms_notifier(FormsNotifier notifier) {
  forms_notifier_ = std::move(notifier);
}

void Properties::notify_forms() {
  // The notifier is optional; without one a load just swaps the data.
  if (forms_notifier_) forms_notifier_(*this);
}

}  // namespace skinner
