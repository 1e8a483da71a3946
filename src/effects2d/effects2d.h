// 2D effects and text: the font and text drawing, the scroll text, the greetings and the
// packed picture.
#pragma once

void BuildGreetingImages();  // the glowing greeting lines, pre-rendered at start-up
