// The dialog that asks for the note of a pushpin: Ok and Cancel (buttons and soft keys) around
// the note field; the caller reads the result after the modal run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "ui/controls/button.h"
#include "ui/controls/frame.h"
#include "ui/form.h"
#include "ui/menu_controls.h"

// Stands in for the skinned edit field (skinner::ControlEdit) until that control is merged here,
// with the part of its interface the dialog uses: it shows its text in the "edtNote" node's looks,
// takes typed characters and Backspace, and raises on_text_change_broadcast on itself for every
// change the user makes.
class NoteField : public skinner::ControlFrame {
 public:
  NoteField(skinner::Container& parent, const std::wstring& name);
  bool hit_test(skinner::Point point) const override { return Control::hit_test(point); }
  bool wants_focus() const override { return true; }
  bool on_text(const std::wstring& text) override;
  bool on_key_down(skinner::Key key) override;

  // As the user would change it: replaces the text and raises the change.
  void edit(const std::wstring& text);
  std::wstring get_text() const { return text(); }
  // From anchor to caret, each clamped to the text.
  void set_selection(int32_t anchor, int32_t caret);
  int32_t selection_start() const { return std::min(anchor_, caret_); }
  int32_t selection_end() const { return std::max(anchor_, caret_); }

 private:
  int32_t anchor_ = 0, caret_ = 0;
};

class FormNote : public skinner::Form {
 public:
  FormNote(skinner::Form* parent, skinner::Properties& properties, const std::wstring& initial_text);
  ~FormNote() override;

  void on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) override;
  void on_menu_item_click_broadcast(const std::wstring& id) override;
  void on_text_change_broadcast(skinner::Control* sender) override;

  // On accept the result becomes the note field's text; then the form closes.
  void close(bool accept);
  // Empty unless the dialog was accepted.
  const std::wstring& result() const { return result_; }

  NoteField& note() { return note_; }
  skinner::ControlButton& ok_button() { return btn_ok_; }
  skinner::ControlButton& cancel_button() { return btn_cancel_; }
  skinner::MenuMainButton& ok_key() { return ok_key_; }

 private:
  void follow_text();

  std::wstring result_;
  skinner::ControlMenuMain menu_main_;
  skinner::MenuMainButton ok_key_;
  skinner::MenuMainButton cancel_key_;
  NoteField note_;
  skinner::ControlButton btn_cancel_;
  skinner::ControlButton btn_ok_;
};
