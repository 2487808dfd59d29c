// bitwise operators on 64-bit integers
print(0xF0 & 0x3C)
print(0xF0 | 0x0F)
print(0xFF ^ 0x0F)
print(~0)
print(1 << 10)
print(-16 >> 2)
print(-16 >>> 60)
print(1 << 63)
