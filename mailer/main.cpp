// Quillpost: builds a project's reports without any dialogue and mails them; see RunQuillpost.
#include "mailer/QuillpostRun.h"

int main(int argc, char** argv) {
    return RunQuillpost(argc, argv);
}
