// The yardstick of scripts/start-up.sh: a FreeGLUT window of the given size
// (the showcase's canvas by default) that clears and shows one frame, then
// waits to be ended.
#include <GL/freeglut.h>

#include <cstdlib>

namespace {

bool drawn = false;

void Draw() {
    if (drawn) return;
    drawn = true;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 1432;
    const int height = argc > 2 ? std::atoi(argv[2]) : 688;
    int glutArgc = 1;
    glutInit(&glutArgc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(width, height);
    glutCreateWindow("bare");
    glutDisplayFunc(Draw);
    glutMainLoop();
}
