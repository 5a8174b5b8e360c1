// main: the process entry point; everything else lives in quillcore.
namespace qb {
int quillMain(int argc, char** argv);
}

int main(int argc, char** argv) { return qb::quillMain(argc, argv); }
