# w7p_sanitize: what a target links to be compiled and linked with the address and
# undefined-behaviour sanitizers, a fault stopping the program at once.
set(W7P_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_library(w7p_sanitize INTERFACE)
target_compile_options(w7p_sanitize INTERFACE ${W7P_SANITIZE_FLAGS} -g)
target_link_options(w7p_sanitize INTERFACE ${W7P_SANITIZE_FLAGS})
