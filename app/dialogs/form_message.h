// The program's skinned message box: a caption, a text and whatever answer buttons its skin form
// holds; the answer is the name of the button the user clicked.
#pragma once

#include <string>

#include "ui/controls/button.h"
#include "ui/controls/frame.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

class FormMessage : public skinner::Form {
 public:
  FormMessage(skinner::Form* parent, skinner::Properties& properties, const std::wstring& caption,
              const std::wstring& text, const std::wstring& form_name);
  ~FormMessage() override;

  void on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) override;
  // Runs the dialog; the clicked button's name, empty when the window was closed otherwise.
  std::wstring run();
  const std::wstring& result() const { return result_; }
  skinner::ControlButton& caption() { return caption_; }
  skinner::ControlFrame& text() { return text_; }

 private:
  skinner::ControlMenuMain menu_main_;
  skinner::ControlButton caption_;
  skinner::ControlFrame text_;
  std::wstring result_;
};
