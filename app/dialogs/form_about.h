// The About dialog: the product text, the logo and link of the portal named in
// "%app_path%/portal.txt", the maker's link, and the buttons that close it.
#pragma once

#include <functional>
#include <string>

#include "ui/controls/button.h"
#include "ui/controls/frame.h"
#include "ui/form.h"
#include "ui/menu/menu_controls.h"

namespace dialogs {

class FormAbout;

// Opens an address in the desktop's opener; the default is the platform's.
using UrlOpener = std::function<void(const std::wstring& url)>;

// The About dialog's controls, a part of the form.
class AboutControls {
 public:
  AboutControls(FormAbout& form, const std::wstring& product_text);
  // Follows the links of btnLOGO and btnOstrel.
  void on_click(skinner::Control* sender);

  FormAbout& form;
  skinner::ControlFrame frm_product;
  skinner::ControlPicture frm_logo;
  skinner::ControlButton btn_logo;
  skinner::ControlButton btn_ostrel;
  skinner::ControlButton btn_close;
  skinner::ControlButton btn_exit;
  std::wstring product_text;
  std::wstring portal_name;
};

class FormAbout : public skinner::Form, public AboutControls {
 public:
  FormAbout(skinner::Form* parent, skinner::Properties& properties, const std::wstring& form_name,
            const std::wstring& product_text, UrlOpener open_url = {});
  ~FormAbout() override;

  void on_click_broadcast(skinner::Control* sender, const skinner::ClickEvent& click) override;
  // "Ostrel" without a portal.txt or without its key "Portal".
  static std::wstring read_portal_name();

 private:
  friend class AboutControls;
  void show_logo();
  UrlOpener open_url_;
  skinner::ControlMenuMain menu_main_;
};

}  // namespace dialogs
