// members without a value are numbered by counting only the unvalued members
enum E { A = 5, B, C }
print(E.A + " " + E.B + " " + E.C)
enum F { X, Y = 10, Z, W = "w", V }
print(F.X + " " + F.Y + " " + F.Z + " " + F.W + " " + F.V)
