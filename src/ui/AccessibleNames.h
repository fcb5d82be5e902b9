#pragma once

class QWidget;

namespace cardgen {

// Gives the controls that show no text of their own the names a screen reader
// reads: each edit box and its arrows the text of the label before it (and the
// range hint after it as a description), the progress bar and the output box
// names of their own.
void nameForScreenReaders(QWidget& window);

} // namespace cardgen
