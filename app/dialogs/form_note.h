// The dialog that asks for the note of a pushpin: Ok and Cancel (buttons and soft keys) around
// the note field; the caller reads the result after the modal run.
#pragma once

#include <string>

#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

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

  skinner::ControlEdit& note() { return note_; }
  skinner::ControlButton& ok_button() { return btn_ok_; }
  skinner::ControlButton& cancel_button() { return btn_cancel_; }
  skinner::MenuMainButton& ok_key() { return ok_key_; }

 private:
  void follow_text();

  std::wstring result_;
  skinner::ControlMenuMain menu_main_;
  skinner::MenuMainButton ok_key_;
  skinner::MenuMainButton cancel_key_;
  skinner::ControlEdit note_;
  skinner::ControlButton btn_cancel_;
  skinner::ControlButton btn_ok_;
};
