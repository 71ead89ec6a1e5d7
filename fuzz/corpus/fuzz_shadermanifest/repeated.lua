shaders = { { name = "s", techniques = { { name = "t", vertex = "a", fragment = "b" } } }, { name = "s", techniques = {} } }
