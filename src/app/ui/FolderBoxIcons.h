#pragma once
// Pictures of the folder box and of the tree's root rows, by their numbers: 1 floppy, 3 fixed
// drive, 4 optical drive, 5 network folder, 6 removable drive, 7 RAM disk, 8 folder, 10 a folder
// the scan queue added. Other numbers give a null icon.
#include <QIcon>

QIcon folderBoxIcon(int picture);
