#pragma once

class QString;
class QWidget;

// The gallery pages of the device prompts and help: "prompts" (the trust
// prompt), "prompts-findmy", "prompts-unrecognized", "prompts-fulldisk" and
// "prompts-steps" (three steps, the second one current). Null for other names.
QWidget* createPromptPage(const QString& name);

// Shows the interface in the language of the code ("de", "jp"...); English
// for an unknown code.
void useGalleryLanguage(const QString& code);
