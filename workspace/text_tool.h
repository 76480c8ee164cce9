// The text tool: TextInputBox over the view, committing its line into the picture, and the
// font dialog behind a right click on the text tool's button.
#pragma once

/// Draws pending text of the text box into the picture and empties the box.
void CommitPendingText();
/// TextInputBox changed: its width follows the text.
void OnTextInputBoxChanged();
/// Enter in TextInputBox writes the line and moves the box one line down.
void OnTextInputBoxKeyDown(int key, int modifiers);
/// Right press on TextCheck: the font dialog; after OK its font and colour are the text tool's
/// and the text tool is on.
void OnTextCheckRightDown();
/// Gives TextInputBox the text font of DisplayPanel and the margins that show its line where
/// the line is written, with no length limit; at start-up and after each font change.
void MatchTextBoxToDisplay();
/// Writes the box's text (also when empty) on DisplayPanel at (box left, box top + 3).
void WriteTextBoxOnDisplay();
