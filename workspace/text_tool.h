// The text tool: TextInputBox over the view and committing its line into the picture.
#pragma once

/// Draws pending text of the text box into the picture and empties the box.
void CommitPendingText();
/// TextInputBox changed: its width follows the text.
void OnTextInputBoxChanged();
/// Enter in TextInputBox writes the line and moves the box one line down.
void OnTextInputBoxKeyDown(int key, int modifiers);
