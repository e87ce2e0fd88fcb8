// Version check, icons, upgrade launcher and disclaimer (being written).
#include "app/Reelwick.h"

void Reelwick::Checkversion() {}
void Reelwick::vi_new_button_ico() {}
void Reelwick::vi_button_ico() {}
void Reelwick::openDialog() {}
void Reelwick::protocol() {}
