#pragma once

// Creates the five windows in order: main, headings, import, settings, about,
// then the competitor analysis window. The main window owns the others.
// Fills the window registry.
void createForms();
// Destroys them and empties the registry.
void destroyForms();
