#pragma once
// Combo boxes named as the other controls are: by their accessible name, else by the label whose
// buddy they are; their current text is their value. (On Linux Qt names a combo box by its current
// text, so a screen reader would say "TXT" for the file format box and the folder for the folder
// box.) A box with neither name nor label keeps its current text as its name.
//
// Called where combo boxes are made, before assistive technology first asks for them; any number
// of times.
void nameComboBoxesByTheirLabels();
