#pragma once
// The about page's document: rich text (HTML 4.0 as the toolkit's rich-text
// editor writes it) that retranslateUi hands to the text browser.

namespace AboutDocument {

// The whole document, UTF-8, used as the source text of the translation
// lookup (context "ReelwickUi"). The version is written into it as text.
extern const char html[];

} // namespace AboutDocument
