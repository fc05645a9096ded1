// Public: Quillmark's icon, drawn as packaging/quillmark.svg is (the program has no SVG reader).
#pragma once

#include <QIcon>

QIcon QuillmarkIcon();
