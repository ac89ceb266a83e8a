# Reference grids for the grid presentation's interpolation, made by gstat.
#
# Made with:
#   cd tests/data/grid && Rscript gstat_reference.R
# (Debian packages r-base-core and r-cran-gstat, installed by scripts/setup.sh)
#
# Writes, for 50 seeded scattered samples and for 16 samples on a jittered
# lattice (the gaussian model without a nugget needs few, well-spaced
# samples to stay well-conditioned),
# the samples and a 20 x 20 grid of cell centres over 0..1000 x 0..1000:
# inverse distance with power 2 over all samples (and with powers 1, 3 and 5
# in the last three columns), and ordinary kriging with
# sill 1, nugget 0 and range a, the largest planar distance between two
# samples: exponential and spherical with range a, gaussian with a / sqrt(3)
# (gstat's gaussian takes (h / a)^2).
suppressPackageStartupMessages({
  library(sp)
  library(gstat)
})

nodes <- expand.grid(x = 25 + 50 * (0:19), y = 25 + 50 * (0:19))
coordinates(nodes) <- ~x + y

grids <- function(samples, name) {
  a <- max(dist(as.matrix(samples[, c("x", "y")])))
  s <- samples
  coordinates(s) <- ~x + y
  idwp <- function(p) idw(v ~ 1, s, nodes, idp = p, debug.level = 0)$var1.pred
  idw2 <- idwp(2)
  ok <- function(model) krige(v ~ 1, s, nodes, model = model, debug.level = 0)$var1.pred
  out <- data.frame(x = coordinates(nodes)[, 1], y = coordinates(nodes)[, 2], idw = idw2,
                    exponential = ok(vgm(1, "Exp", a, 0)),
                    spherical = ok(vgm(1, "Sph", a, 0)),
                    gaussian = ok(vgm(1, "Gau", a / sqrt(3), 0)),
                    idw1 = idwp(1), idw3 = idwp(3), idw5 = idwp(5))
  fmt <- function(d) as.data.frame(lapply(d, function(c) trimws(formatC(c, digits = 17, format = "g"))))
  write.table(fmt(samples), paste0(name, "_samples.csv"), sep = ",", quote = FALSE, row.names = FALSE)
  write.table(fmt(out), paste0(name, "_grid.csv"), sep = ",", quote = FALSE, row.names = FALSE)
}

set.seed(20261212)
scattered <- data.frame(x = runif(50, 0, 1000), y = runif(50, 0, 1000), v = runif(50, 10, 100))
grids(scattered, "scattered")

set.seed(1212)
lattice <- expand.grid(i = 0:3, j = 0:3)
spaced <- data.frame(x = 125 + 250 * lattice$i + runif(16, -20, 20),
                     y = 125 + 250 * lattice$j + runif(16, -20, 20),
                     v = runif(16, 10, 100))
grids(spaced, "spaced")

# The gaussian model without a nugget on scattered samples of growing number
# (seeded): its system grows singular to the precision of doubles. Writes
# gaussian_samples.csv ("set,x,y,v") and gaussian_grid.csv ("set,x,y,
# gaussian") over a 10 x 10 grid of cell centres, NA where gstat found the
# covariance matrix singular.
coarse <- expand.grid(x = 50 + 100 * (0:9), y = 50 + 100 * (0:9))
coordinates(coarse) <- ~x + y
all_samples <- NULL
all_grids <- NULL
for (n in c(5, 8, 10, 12, 15, 20, 30, 40, 60, 100, 200, 500, 1000)) {
  set.seed(7000 + n)
  s <- data.frame(x = runif(n, 0, 1000), y = runif(n, 0, 1000), v = runif(n, 10, 100))
  a <- max(dist(as.matrix(s[, c("x", "y")])))
  sp <- s
  coordinates(sp) <- ~x + y
  p <- suppressWarnings(krige(v ~ 1, sp, coarse, model = vgm(1, "Gau", a / sqrt(3), 0),
                              debug.level = 0)$var1.pred)
  all_samples <- rbind(all_samples, data.frame(set = n, s))
  all_grids <- rbind(all_grids, data.frame(set = n, x = coordinates(coarse)[, 1],
                                           y = coordinates(coarse)[, 2], gaussian = p))
}
fmt <- function(d) as.data.frame(lapply(d, function(c) trimws(formatC(c, digits = 17, format = "g"))))
write.table(fmt(all_samples), "gaussian_samples.csv", sep = ",", quote = FALSE, row.names = FALSE)
write.table(fmt(all_grids), "gaussian_grid.csv", sep = ",", quote = FALSE, row.names = FALSE)
