// The start of a program that maps QtCore and makes its application object, and does
// nothing else: what tavelin-batch --help is held against.

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    return 0;
}
