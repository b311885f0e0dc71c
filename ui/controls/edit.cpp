// The skinned edit field: properties, text and selection, pointer and keys, words, clipboard and
// its menu, the caret blink and the painting; and the clipboard opened for one use.
#include "ui/controls/edit.h"

#include <algorithm>
#include <utility>

#include "foundation/log.h"
#include "platform/text.h"
#include "platform/window/clipboard.h"
#include "ui/controls/button.h"
#include "ui/device.h"
#include "ui/draw/canvas.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/form.h"
#include "ui/menu/menu.h"
#include "ui/menu/menu_item.h"

namespace skinner {
namespace {

// A format number outside the four listed ends in the default branch, so it is treated as Unicode
// text rather than refused.
uint32_t platform_format(int32_t format) {
  switch (format) {
    case Clipboard::FORMAT_DIB:
      return platform::window::CF_DIB;
    case Clipboard::FORMAT_RIFF:
      return platform::window::CF_RIFF;
    case Clipboard::FORMAT_TEXT:
      return platform::window::CF_TEXT;
    default:
      return platform::window::CF_UNICODETEXT;
  }
}

// The timer step that on_timer_event counts in. The length of a blink is this step times
// blink_period_, so changing either one changes the blink rate.
constexpr double kBlinkTick = 0.05;

}  // namespace

// The values that read_properties loads and the painting code picks from. Readonly and disabled
// have no focused variants, so focus only matters to the pictures of an enabled, writable field.
struct ControlEdit::Looks {
  Picture normal, highlighted, disabled, readonly, selection, normal_focused, highlighted_focused;
  FontHandle font_normal, font_disabled, font_readonly;
  Color color_normal, color_disabled, color_readonly, color_selection, color_selection_focused;
};

// ---- Clipboard ----------------------------------------------------------------------------------

Clipboard::Clipboard() : open_(platform::window::open_clipboard()) {}

// Closes only what the constructor managed to open, so a failed open is never paired with a close.
Clipboard::~Clipboard() {
  if (open_) platform::window::close_clipboard();
}

// Emptying comes first and drops the blocks of every format, so one object serves for one write: a
// second write would remove the block of the first. False also covers a failure to empty or to set
// the data.
bool Clipboard::write(int32_t format, std::vector<uint8_t> block) {
  if (!open_ || !platform::window::empty_clipboard()) return false;
  return platform::window::set_clipboard_data(platform_format(format), std::move(block));
}

// An unopened clipboard gives the same empty result as a missing format; a caller that must tell
// them apart has to ask is_open.
std::optional<std::vector<uint8_t>> Clipboard::read(int32_t format) const {
  if (!open_) return std::nullopt;
  return platform::window::get_clipboard_data(platform_format(format));
}

// ---- Construction and properties ----------------------------------------------------------------

ControlEdit::ControlEdit(Container& parent, const std::wstring& name, int32_t kind)
    : Control(parent, name, kind), looks_(std::make_unique<Looks>()) {
  // Loaded before read_properties, which passes text_ on to the new behaviour object.
  text_ = Control::get_text(L"Text", L"");
  // Holding the stylus gives the context events, and with them the menu.
  Control::set_gestures(true);
  read_properties();
  update_rect();
  // The timer only serves the caret blink, which on_timer_event runs for skinned fields alone, so
  // a native field does without it.
  if (impl_ && impl_->skinned) set_timer(kBlinkTick);
}

// Defined here because destroying looks_ needs the complete Looks type, which the header only
// declares.
ControlEdit::~ControlEdit() = default;

std::unique_ptr<ControlEditImpl> ControlEdit::create_impl(ControlEdit& control) {
  if (static_capability_is_smartphone()) return std::make_unique<ControlEditNativeImpl>(control);
  return std::make_unique<ControlEditImpl>();
}

// Runs at construction and again on every reload. It rebuilds looks and behaviour object but
// leaves text_, anchor_, caret_ and readonly_ alone, so a reload does not lose what was typed.
void ControlEdit::read_properties() {
  // The old behaviour object goes before its successor is made, so two never exist for one field.
  // Until create_impl below, impl_ is null, which is why the other methods test it.
  impl_.reset();
  border_min_ = get_point(L"BorderMin", {});
  // A form that gives only BorderMin gets the same margin on the opposite sides.
  border_max_ = get_point(L"BorderMax", border_min_);
  check_unsupported_string(L"InputMode");
  caret_width_ = 1;
  looks_->normal = get_picture(L"Normal", Picture());
  looks_->highlighted = get_picture(L"Highlighted", looks_->normal);
  looks_->disabled = get_picture(L"Disabled", looks_->normal);
  // Each default is a value read earlier, so the order of these reads matters. With only Normal
  // and Disabled given, Readonly takes the Disabled picture; with only Normal given, both take
  // Normal. The fonts and colours below chain in the same way.
  looks_->readonly = get_picture(L"Readonly", looks_->disabled);
  looks_->selection = get_picture(L"Selection", Picture());
  looks_->highlighted_focused = get_picture(L"HighlightedFocused", looks_->highlighted);
  looks_->normal_focused = get_picture(L"NormalFocused", looks_->normal);
  looks_->font_normal = get_font(L"Normal", FontHandle());
  looks_->font_disabled = get_font(L"Disabled", looks_->font_normal);
  looks_->font_readonly = get_font(L"Readonly", looks_->font_disabled);
  looks_->color_normal = get_color(L"Normal", Color{0, 0, 0, 0});
  looks_->color_disabled = get_color(L"Disabled", looks_->color_normal);
  looks_->color_readonly = get_color(L"Readonly", looks_->color_disabled);
  looks_->color_selection = get_color(L"Selection", looks_->color_normal);
  looks_->color_selection_focused = get_color(L"SelectionFocused", looks_->color_selection);
  check_unsupported_int(L"Readonly");
  // The property is read both as a string and as a number, each with an unlikely default. Getting
  // anything but the default from either read means the property is present.
  const bool password =
      get_string(L"PasswordChar", L"\x1") != L"\x1" || get_int(L"PasswordChar", 199901) != 199901;
  if (password) show_message(&get_form(), L"PasswordChar", L"Unsupported");
  impl_ = create_impl(*this);
  // The field holds the master copy of its state. The new object is given all of it here, with
  // visibility last, so that it is placed and filled before it is shown.
  impl_->move(position(), size());
  impl_->set_input_mode(input_mode_);
  impl_->set_readonly(readonly_);
  impl_->set_text(text_);
  impl_->show(is_visible());
}

void ControlEdit::reload_properties() {
  Control::reload_properties();
  read_properties();
}

// ---- Text ---------------------------------------------------------------------------------------

void ControlEdit::on_text_change() {
  on_text_change_broadcast(this);
}

void ControlEdit::on_click(const ClickEvent& click) {
  on_click_broadcast(this, click);
}

// For changes made by the program. Unlike replace_selection it keeps the selection where it can,
// and text equal to the present one raises no event.
void ControlEdit::set_text(const std::wstring& text) {
  if (text == text_) return;
  const int32_t old_end = length();
  text_ = text;
  if (impl_) impl_->set_text(text_);
  // An end that stood at the end of the old text follows the new end; another keeps its index,
  // subject to clamping. With "abc" replaced by "hello", a caret at 3 moves to 5 and a caret at 1
  // stays at 1. The old length must therefore be taken before text_ changes.
  set_selection(anchor_ == old_end ? length() : anchor_, caret_ == old_end ? length() : caret_);
  on_text_change();
  invalidate();
}

void ControlEdit::set_selection(int32_t anchor, int32_t caret) {
  // Clamped first: after a shorter text an unchanged pair may still lie past the end.
  anchor = std::clamp(anchor, 0, length());
  caret = std::clamp(caret, 0, length());
  if (anchor == anchor_ && caret == caret_) return;
  anchor_ = anchor;
  caret_ = caret;
  if (impl_) impl_->set_selection(anchor_, caret_);
  invalidate();
}

// The one path by which typing, pasting and deleting change the text. The caret ends up behind the
// inserted text with nothing selected: in "abcd" with 1 to 3 selected, inserting "X" gives "aXd"
// and caret 2. It does not check readonly_, so callers must.
void ControlEdit::replace_selection(const std::wstring& text) {
  const int32_t start = selection_start();
  const std::wstring before = text_;
  text_.replace(static_cast<size_t>(start), static_cast<size_t>(selection_end() - start), text);
  anchor_ = caret_ = start + static_cast<int32_t>(text.size());
  // The change event is raised only for a real difference; deleting an empty selection, for
  // example, stops here.
  if (text_ == before) return;
  if (impl_) impl_->set_text(text_);
  on_text_change();
  invalidate();
}

void ControlEdit::delete_selection() {
  replace_selection(L"");
}

void ControlEdit::copy_selection() {
  const int32_t start = selection_start(), end = selection_end();
  if (start == end) return;
  // The clipboard block is UTF-16LE with a terminating zero, whatever the width of wchar_t: "ab"
  // becomes 4 octets plus 2, so 6.
  std::string octets = platform::text::wide_to_utf16le(
      std::wstring_view(text_).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  octets.append(2, '\0');  // the terminating zero
  Clipboard clipboard;
  clipboard.write(Clipboard::FORMAT_UNICODE_TEXT, std::vector<uint8_t>(octets.begin(), octets.end()));
}

void ControlEdit::paste() {
  std::optional<std::vector<uint8_t>> block;
  {
    // The inner scope closes the clipboard before replace_selection raises the change event, so
    // listeners do not run while it is held open.
    Clipboard clipboard;
    block = clipboard.read(Clipboard::FORMAT_UNICODE_TEXT);
  }
  // A valid block is a whole number of two-byte units with at least the terminator. This check
  // also keeps size() - 2 below from wrapping round.
  if (!block || block->size() < 2 || block->size() % 2) return;
  // size / 2 - 1 characters: the last unit is the terminator.
  std::wstring text = platform::text::utf16le_to_wide(
      std::string_view(reinterpret_cast<const char*>(block->data()), block->size() - 2));
  // One line only: cut at the first control character.
  text.erase(static_cast<size_t>(std::find_if(text.begin(), text.end(), [](wchar_t c) { return c < 32; }) -
                                 text.begin()));
  // Nothing to paste leaves the selection alone rather than deleting it.
  if (!text.empty()) replace_selection(text);
}

// The ids given here are the ones do_menu_command compares with, so the two methods must change
// together. Entries that alter the text need a writable field, while copying only needs a
// selection.
MenuItem ControlEdit::context_menu() const {
  const bool selection = selection_start() != selection_end();
  MenuItem root;
  auto add = [&](const wchar_t* id, const wchar_t* text, bool enabled) {
    MenuItem item(id, translate(id, text));
    item.enabled = enabled;
    root.items.add(item);
  };
  add(L"menuCut", L"Cut", selection && !readonly_);
  add(L"menuCopy", L"Copy", selection);
  add(L"menuPaste", L"Paste", !readonly_);
  add(L"menuDelete", L"Delete", selection && !readonly_);
  root.items.add_separator();
  // Greyed when the whole text is already selected, since the command would change nothing.
  add(L"menuSelectAll", L"Select All", !text_.empty() && selection_end() - selection_start() != length());
  return root;
}

void ControlEdit::do_menu_command(const std::wstring& id) {
  if (id == L"menuCut") {
    copy_selection();
    delete_selection();
  } else if (id == L"menuCopy") {
    copy_selection();
  } else if (id == L"menuPaste") {
    paste();
  } else if (id == L"menuDelete") {
    delete_selection();
  } else if (id == L"menuSelectAll") {
    set_selection(0, length());
  }
}

void ControlEdit::set_readonly(bool readonly) {
  if (readonly == readonly_) return;
  readonly_ = readonly;
  if (impl_) impl_->set_readonly(readonly_);
  invalidate();
}

// ---- Measuring ----------------------------------------------------------------------------------

bool ControlEdit::space_at(int32_t index) const {
  // An index outside the text counts as not a space. The word loops rely on this when they start
  // at length(), one past the last character.
  return index >= 0 && index < length() && platform::text::is_space(text_[static_cast<size_t>(index)]);
}

// Readonly wins over disabled, in the same order as state_color and background_picture; keep the
// three in step.
const FontHandle& ControlEdit::state_font() const {
  if (readonly_) return looks_->font_readonly;
  if (!is_enabled()) return looks_->font_disabled;
  return looks_->font_normal;
}

Color ControlEdit::state_color() const {
  if (readonly_) return looks_->color_readonly;
  if (!is_enabled()) return looks_->color_disabled;
  return looks_->color_normal;
}

// Entry i is the width of the first i + 1 characters, measured as one run rather than summed from
// single characters, so it matches how the run is drawn. The widths depend on the state's font as
// well as on the text.
void ControlEdit::measure() {
  const FontHandle& font = state_font();
  char_right_.resize(text_.size());
  for (size_t i = 0; i < text_.size(); ++i)
    char_right_[i] = font.get_text_extent(std::wstring_view(text_).substr(0, i + 1)).x;
}

// Gives the x offset of a caret position from the start of the text, before scrolling. With
// char_right_ of 7, 14, 20, index 2 gives 14, and an index past the end gives the full width of
// 20.
int32_t ControlEdit::width_before(int32_t index) const {
  if (index <= 0 || char_right_.empty()) return 0;
  return char_right_[static_cast<size_t>(std::min<int32_t>(index, static_cast<int32_t>(char_right_.size())) -
                                         1)];
}

int32_t ControlEdit::index_at(Point point) {
  // A point may arrive before the first paint or after the text has grown or shrunk, when there is
  // no width for each character.
  if (char_right_.size() != text_.size()) measure();
  // Undoes the painting offsets: scroll_ is zero or negative, so subtracting it adds the part of
  // the text hidden on the left.
  const int32_t x = point.x - scroll_ - border_min_.x - position().x;
  if (x < 0) return 0;
  const int32_t n = std::min(length(), static_cast<int32_t>(char_right_.size()));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t previous = i == 0 ? 0 : char_right_[static_cast<size_t>(i) - 1];
    // The nearer edge of a character wins, split at its middle. With right edges 10 and 18, x = 4
    // gives 0, x = 5 gives 1 (the next middle is 14), and x = 14 gives 2.
    if (x < (char_right_[static_cast<size_t>(i)] + previous) / 2) return i;
  }
  return n;
}

// ---- Pointer ------------------------------------------------------------------------------------

void ControlEdit::select_word() {
  // The caret goes to the end of the word and the white space after it, the anchor to its start.
  while (caret_ < length() && !space_at(caret_)) ++caret_;
  while (caret_ < length() && space_at(caret_)) ++caret_;
  // Walks back over white space first, so a double tap between words takes the word before the
  // gap. In "ab cd" a tap at index 1 selects 0 to 3, and a tap at index 4 selects 3 to 5.
  if (anchor_ > 0) {
    while (anchor_ > 0 && space_at(anchor_)) --anchor_;
    while (anchor_ > 0 && !space_at(anchor_)) --anchor_;
    // The loop stops on the space before the word, or at 0 when there is none; only in the first
    // case must the anchor step forward again.
    if (space_at(anchor_)) ++anchor_;
  }
}

void ControlEdit::on_pointer_down(Point point, bool double_tap) {
  pointer_pressed_ = true;
  anchor_ = caret_ = index_at(point);
  if (double_tap) select_word();
  last_press_ = point;
  if (impl_) impl_->set_selection(anchor_, caret_);
  invalidate();
}

// Only the caret follows the pointer; the anchor stays where the press put it, which is what makes
// a drag select.
void ControlEdit::on_pointer_move(Point point) {
  if (!pointer_pressed_) return;
  caret_ = index_at(point);
  invalidate();
}

void ControlEdit::on_pointer_up(Point point, bool double_tap) {
  if (!pointer_pressed_) return;
  pointer_pressed_ = false;
  // A release at the press point leaves the caret alone; recomputing it would undo the word that a
  // double tap selected.
  if (point != last_press_) caret_ = index_at(point);
  on_click(ClickEvent{double_tap, point});
  invalidate();
  // Restarts the blink in its shown half, so the caret appears as soon as the drag ends.
  blink_counter_ = 0;
}

// Nothing happens on the press; the menu opens on the release, in on_context_up.
void ControlEdit::on_context_down(Point, bool) {}

// Also called by on_key_down for the menu key. An id that is not in the menu falls through
// do_menu_command without effect.
void ControlEdit::on_context_up(Point point, bool) {
  Control* listener = nullptr;
  const std::wstring chosen = show_popup_menu(get_form(), context_menu(), point, &listener);
  do_menu_command(chosen);
}

void ControlEdit::on_pointer_enter() {
  invalidate();
}
void ControlEdit::on_pointer_leave() {
  invalidate();
}

// ---- Text and keys ------------------------------------------------------------------------------

bool ControlEdit::on_text(const std::wstring& text) {
  // In native form the system window takes the text itself, so the field reports it as not
  // handled.
  if (!impl_ || !impl_->skinned) return false;
  // What is typed may be a password or a private note: the log never holds it.
  log_stream() << L"on_text\n";
  if (readonly_) return false;
  // Text arriving during a drag is dropped but reported as handled, since the selection it would
  // replace is still moving.
  if (pointer_pressed_) return true;
  // Nothing typed changes nothing (it never clears the field).
  if (text.empty()) return false;
  replace_selection(text);
  blink_counter_ = 0;
  return true;
}

bool ControlEdit::on_key_down(Key key) {
  // Returns true for a key the field has used up. Clipboard shortcuts are tested before the
  // switch, because Insert and Delete mean something else with Ctrl or Shift.
  if (!impl_ || !impl_->skinned || pointer_pressed_) return false;
  const bool ctrl = is_key_down(MODIFIER_CTRL);
  const bool shift = is_key_down(MODIFIER_SHIFT);
  const Key key_c = static_cast<Key>(KEY_A + 2), key_v = static_cast<Key>(KEY_A + 21),
            key_x = static_cast<Key>(KEY_A + 23);
  if ((ctrl && key == key_c) || (ctrl && key == KEY_INSERT)) {
    copy_selection();
    return true;
  }
  if ((ctrl && key == key_v) || (shift && key == KEY_INSERT)) {
    if (!readonly_) paste();
    return true;
  }
  if ((ctrl && key == key_x) || (shift && key == KEY_DELETE)) {
    // A readonly field still takes the shortcut as its own but leaves both text and clipboard as
    // they were.
    if (!readonly_) {
      copy_selection();
      delete_selection();
    }
    return true;
  }
  switch (key) {
    case KEY_LEFT: {
      // Starting one character back makes repeated Ctrl+Left move on from a word's start. In "ab
      // cd", caret 5 goes to 3, and caret 3 looks from 2, skips the space and reaches 0.
      int32_t at = std::max(0, caret_ - 1);
      if (ctrl && caret_ >= 2) {
        while (at > 0 && space_at(at)) --at;
        while (at > 0 && !space_at(at)) --at;
        if (space_at(at)) ++at;
      }
      caret_ = at;
      // Without Shift the anchor joins the caret and the selection collapses; with Shift it stays
      // and the selection grows or shrinks. Right, Home and End do the same.
      if (!shift) anchor_ = at;
      blink_counter_ = 0;
      break;
    }
    case KEY_RIGHT: {
      int32_t at = std::min(length(), caret_ + 1);
      // Passes the rest of the word and then the gap, to land on the start of the next word: in
      // "ab cd" caret 0 goes to 3.
      if (ctrl) {
        while (at < length() && !space_at(at)) ++at;
        while (at < length() && space_at(at)) ++at;
      }
      caret_ = at;
      if (!shift) anchor_ = at;
      blink_counter_ = 0;
      break;
    }
    case KEY_BACKSPACE:
      if (readonly_) break;
      // With nothing selected, the character before the caret is selected first and then deleted
      // as any selection: "abc" with caret 3 selects 2 to 3 and becomes "ab". At position 0 the
      // selection stays empty and nothing changes. Delete mirrors this to the right.
      if (anchor_ == caret_ && caret_ > 0) --caret_;
      delete_selection();
      break;
    case KEY_DELETE:
      if (readonly_) break;
      if (anchor_ == caret_ && caret_ < length()) ++caret_;
      delete_selection();
      break;
    case KEY_HOME:
      caret_ = 0;
      if (!shift) anchor_ = 0;
      blink_counter_ = 0;
      break;
    case KEY_END:
      caret_ = length();
      if (!shift) anchor_ = caret_;
      blink_counter_ = 0;
      break;
    case KEY_APPS: {
      // Opens the menu at the caret, halfway down the area inside the borders, using the same
      // offsets as painting.
      const int32_t x = position().x + border_min_.x + scroll_ +
                        state_font().get_text_extent(text_.substr(0, static_cast<size_t>(caret_))).x;
      const int32_t y = position().y + border_min_.y + (size().y - border_min_.y - border_max_.y) / 2;
      invalidate();
      on_context_up({x, y}, false);
      return true;
    }
    default:
      return false;
  }
  // Reached by the keys that break out of the switch; the cases above changed anchor_ and caret_
  // directly, so the behaviour object is told here once.
  if (impl_) impl_->set_selection(anchor_, caret_);
  invalidate();
  return true;
}

// ---- Focus, visibility, timer -------------------------------------------------------------------

bool ControlEdit::set_native_focus() {
  return impl_ && impl_->set_focus();
}

void ControlEdit::on_focus_enter() {
  // The input panel is only offered where typing can have an effect.
  if (is_enabled() && !readonly_) get_form().show_sip(true);
  Control::on_focus_enter();
  if (impl_) impl_->focus_select_all();
}

void ControlEdit::on_focus_leave() {
  if (std::exchange(blink_counter_, 0) != 0) invalidate();
  get_form().show_sip(false);
  Control::on_focus_leave();
  if (impl_) impl_->focus_form();
}

void ControlEdit::on_visible_change(bool visible) {
  if (impl_) impl_->show(visible);
}

void ControlEdit::set_rect(Point position, Point size) {
  if (impl_) impl_->move(position, size);
  Control::set_rect(position, size);
}

void ControlEdit::on_timer_event() {
  if (!impl_ || !impl_->skinned || !has_focus()) return;
  // With a period of 10 the caret is shown for counts 0 to 4 and hidden for 5 to 9. Setting the
  // counter to 0 therefore makes it visible at once.
  const int32_t half = blink_period_ / 2;
  const bool shown = blink_counter_ < half;
  blink_counter_ = (blink_counter_ + 1) % blink_period_;
  // Repaints only when the caret appears or disappears, twice per period, not on every tick.
  if (shown != (blink_counter_ < half)) invalidate();
}

bool ControlEdit::caret_visible() const {
  return !pointer_pressed_ && blink_counter_ < blink_period_ / 2 && has_focus();
}

// ---- Painting -----------------------------------------------------------------------------------

const Picture& ControlEdit::background_picture() const {
  if (readonly_) return looks_->readonly;
  if (!is_enabled()) return looks_->disabled;
  if (is_highlighted()) return has_focus() ? looks_->highlighted_focused : looks_->highlighted;
  return has_focus() ? looks_->normal_focused : looks_->normal;
}

// The visible shape of the picture decides what can be hit, so a transparent corner lets the point
// through. Without a loaded bitmap nothing is hit.
bool ControlEdit::hit_test(Point point) const {
  if (!impl_ || !Control::hit_test(point)) return false;
  const Picture& picture = readonly_          ? looks_->readonly
                           : !is_enabled()    ? looks_->disabled
                           : is_highlighted() ? looks_->highlighted
                                              : looks_->normal;
  const PictureBitmap* bitmap = picture.get_bitmap();
  return bitmap && bitmap->is_loaded() && !picture.is_transparent_at(point, position(), size());
}

void ControlEdit::paint(Canvas& canvas, Point dirty_origin, Point dirty_size) {
  background_picture().draw(canvas, position(), size());
  if (impl_ && impl_->skinned) {
    const Point origin = position() + border_min_;
    const int32_t w = size().x - border_min_.x - border_max_.x;
    const int32_t h = size().y - border_min_.y - border_max_.y;
    // Measured on every paint, since the state, and with it the font, may have changed while the
    // text did not.
    measure();
    const int32_t full = width_before(length());
    const int32_t c = width_before(caret_);
    const int32_t room = w - caret_width_;
    // Keeps the text from leaving a gap on the right after it gets shorter. With room 100, full
    // 150 and scroll_ -80, the text would end at 70, so scroll_ becomes -50. Text shorter than the
    // room would give a positive value, which the next line sets to 0.
    if (full + scroll_ < room) scroll_ = room - full;
    if (scroll_ > 0) scroll_ = 0;
    // Then scrolls just far enough to bring the caret into view. With room 100 and scroll_ 0, a
    // caret at 150 gives -50; moving it to 20 then gives -20.
    if (c + scroll_ < 0)
      scroll_ = -c;
    else if (c + scroll_ > room)
      scroll_ -= c + scroll_ - room;

    const bool caret_shown = caret_visible();
    const int32_t start = selection_start(), end = selection_end();
    int32_t left = width_before(start) + scroll_, right = width_before(end) + scroll_;
    // The caret has no drawing of its own: it is a widening of the selection strip on the caret's
    // side. With nothing selected, left and right are equal and the strip is just caret_width_
    // wide.
    if (caret_shown) {
      if (caret_ < anchor_)
        left -= caret_width_;
      else
        right += caret_width_;
    }
    left = std::clamp(left, 0, std::max(0, w));
    right = std::clamp(right, 0, std::max(0, w));
    if (right > left) looks_->selection.draw(canvas, {origin.x + left, origin.y}, {right - left, h});

    const FontHandle& font = state_font();
    const Color color = state_color();
    const Color selected = has_focus() ? looks_->color_selection_focused : looks_->color_selection;
    const std::wstring_view text(text_);
    auto part = [&](int32_t from, int32_t to) {
      return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    };
    // Left of the caret, right-aligned against it.
    const int32_t left_width = scroll_ + c;
    // The caret is always one end of the selection, so the selected part lies wholly to its left
    // or wholly to its right, and at most one of the two halves draws selected text.
    if (start < caret_) {
      font.draw_text(canvas, selected, part(start, caret_), origin, {left_width, h}, 2, 1);
      // What is left for the unselected text before the selection. With scroll_ -20, caret at 100
      // and selection start at 60, left_width is 80 and rest is 40; zero or less means that text
      // is scrolled out of view.
      const int32_t rest = left_width - (c - width_before(start));
      if (rest > 0) font.draw_text(canvas, color, part(0, start), origin, {rest, h}, 2, 1);
    } else {
      font.draw_text(canvas, color, part(0, caret_), origin, {left_width, h}, 2, 1);
    }
    // Right of the caret, left-aligned from it.
    const Point caret_at{origin.x + left_width, origin.y};
    const int32_t right_width = w - left_width;
    if (end > caret_) {
      font.draw_text(canvas, selected, part(caret_, end), caret_at, {right_width, h}, 0, 1);
      const int32_t used = width_before(end) - c;
      font.draw_text(canvas, color, part(end, length()), {caret_at.x + used, origin.y},
                     {right_width - used, h}, 0, 1);
    } else {
      font.draw_text(canvas, color, part(caret_, length()), caret_at, {right_width, h}, 0, 1);
    }
  }
  Control::paint(canvas, dirty_origin, dirty_size);
}

}  // namespace skinner
